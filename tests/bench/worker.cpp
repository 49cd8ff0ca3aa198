// Does one big job in a process of its own, and prints its peak memory in KiB.
#include "base/text.h"
#include "codex_update/commands.h"
#include "ipc/tasks.h"
#include "net/download.h"
#include "platform/process.h"
#include "storage/zip_archive.h"

#include <cstdio>

namespace helmwise {
namespace {

Result<> download(const std::string& url, const Path& file) {
    auto response = TRY(TRY(HttpClient::create({})).send({.url = url}));
    TRY(download_to_file(response, file, {"{}", "{}", "{}"}, [](std::uint64_t) {}));
    return {};
}

Result<> unpack(const Path& package, const Path& folder) {
    auto archive = TRY(ZipArchive::open(TRY(platform::File::open(package, platform::File::Mode::read))));
    for (const auto& entry : TRY(archive.entries()))
        TRY(archive.unpack(entry, folder / to_path(entry.name)));
    return {};
}

/// Linux has no windows to find, so the install gets as far as its last step, the launch check, and fails there.
Result<> install_codex() {
    CommandTable table;
    register_codex_update_commands(table);
    std::string error;
    table.invoke_handler({"install_or_update_codex", Json::Object{{"onProgress", 0}},
                          [&](Result<Json> answer) { error = answer ? "" : answer.error(); }, [](ChannelId, Json) {}});
    wait_for_tasks(1h);
    return error.contains("启动检查失败") ? Result<>() : fail("{}", error);
}

Result<> work(const std::vector<std::string>& arguments) {
    const auto& job = arguments.at(0);
    TRY(job == "download" ? download(arguments.at(1), arguments.at(2))
        : job == "unpack" ? unpack(arguments.at(1), arguments.at(2))
                          : install_codex());
    const auto status = TRY(platform::read_file("/proc/self/status"));
    fmt::print("{}", std::stol(std::string(split(status, "VmHWM:").at(1))));
    return {};
}

} // namespace
} // namespace helmwise

int main() {
    const auto done = helmwise::work(helmwise::platform::command_line_arguments());
    if (!done)
        std::fputs(done.error().c_str(), stderr);
    return done ? 0 : 1;
}
