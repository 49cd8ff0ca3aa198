#include "claude_update/executable.h"

#include "base/cleanup.h"
#include "base/text.h"
#include "client_discovery/executables.h"
#include "process/runner.h"
#include "storage/user_folders.h"

namespace helmwise {
namespace {

struct VersionQueryLock : std::mutex {};

ProcessCommand version_command(const Path& executable) {
    if (is_one_of(to_ascii_lower(to_text(executable.extension())), {".bat", ".cmd"}))
        return {"cmd.exe", {"/c", to_text(executable), "--version"}};
    return {executable, {"--version"}};
}

} // namespace

std::optional<Path> find_claude_code_executable() {
    const auto candidates = client_executable_candidates(ClientKind::claude_code, local_app_data_dir().value_or(""));
    const auto found = std::ranges::find_if(candidates, platform::is_file);
    return found == candidates.end() ? std::nullopt : std::optional(*found);
}

std::unique_lock<std::mutex> lock_claude_code_version_query() {
    return std::unique_lock<std::mutex>(immortal<VersionQueryLock>());
}

std::optional<std::string> claude_code_version(const Path& executable) {
    const auto lock = lock_claude_code_version_query();
    const auto run = run_installer_command(version_command(executable), 15s);
    if (!run || run->exit_code != 0)
        return std::nullopt;
    return version_from_output(run->standard_output).or_else([&] { return version_from_output(run->standard_error); });
}

std::optional<std::string> installed_claude_code_version() {
    return find_claude_code_executable().and_then(claude_code_version);
}

std::optional<std::string> version_from_output(std::string_view output) {
    std::string runs(output);
    std::ranges::replace_if(runs, [](char c) { return !is_ascii_digit(c) && c != '.'; }, ' ');
    for (const auto run : split_at_white_space(runs))
        if (const auto parts = split(run, "."); parts.size() == 3 && std::ranges::count(parts, "") == 0)
            return std::string(run);
    return std::nullopt;
}

} // namespace helmwise
