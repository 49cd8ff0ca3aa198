#include "client_discovery/executables.h"

#include "base/relative_path.h"
#include "base/text.h"
#include "base/xml.h"
#include "claude_portable/location.h"
#include "codex_install/discovery.h"
#include "codex_install/manifest.h"
#include "platform/environment.h"
#include "process/client_processes.h"
#include "process/powershell.h"
#include "storage/user_folders.h"

namespace helmwise {
namespace {

std::vector<Path> claude_desktop_candidates() {
    std::vector<Path> candidates;
    if (const auto portable = find_portable_claude_executable())
        candidates.push_back(*portable);
    if (const auto program_files = platform::environment_path("ProgramFiles"))
        for (const auto& package : platform::list_folder(*program_files / "WindowsApps").value_or(std::vector<Path>{}))
            if (to_text(package.filename()).starts_with("Claude_"))
                candidates.push_back(package / "app" / "claude.exe");
    return candidates;
}

std::vector<Path> claude_code_candidates() {
    std::vector<Path> candidates;
    if (const auto home = user_home_dir())
        candidates.push_back(*home / ".local" / "bin" / "claude.exe");
    if (const auto app_data = platform::environment_path("APPDATA"))
        candidates.push_back(*app_data / "npm" / "claude.cmd");
    return candidates;
}

std::vector<Path> usual_places(ClientKind kind, const Path& local_app_data) {
    const auto programs = local_app_data / "Programs";
    switch (kind) {
    case ClientKind::codex:
        return {programs / "Codex" / "ChatGPT.exe", programs / "Codex" / "Codex.exe",
                R"(C:\Program Files\Codex\ChatGPT.exe)", R"(C:\Program Files\Codex\Codex.exe)"};
    case ClientKind::workbuddy:
        return {programs / "WorkBuddy" / "WorkBuddy.exe", R"(C:\Program Files\WorkBuddy\WorkBuddy.exe)"};
    case ClientKind::claude: return claude_desktop_candidates();
    case ClientKind::claude_code: return claude_code_candidates();
    }
    std::unreachable();
}

bool is_launcher_of(ClientKind kind, std::string_view file_name) {
    const auto is_it = [&](const std::string& name) { return equals_ignore_ascii_case(name, file_name); };
    return kind != ClientKind::claude_code && std::ranges::any_of(client_process_names(kind), is_it);
}

std::optional<Path> active_codex_executable() {
    const auto install = detect_active_codex_install();
    if (install && !install->is_managed())
        return package_executable_from_manifest(install->root, ClientKind::codex);
    return install && platform::is_file(install->executable) ? std::optional(install->executable) : std::nullopt;
}

std::optional<Path> executable_of_package(std::string_view name_pattern, ClientKind kind) {
    const auto folder =
        probe_with_powershell(fmt::format("{}; (Get-AppxPackage -Name '{}' | Select-Object -First 1).InstallLocation",
                                          powershell_utf8_output, name_pattern));
    if (!folder || (kind == ClientKind::claude && is_portable_claude_newer(to_path(*folder))))
        return std::nullopt;
    return package_executable_from_manifest(to_path(*folder), kind);
}

} // namespace

std::vector<Path> client_executable_candidates(ClientKind kind, const Path& local_app_data) {
    auto candidates = usual_places(kind, local_app_data);
    // An empty variable gives a path below the working folder, which could be anybody's file.
    std::erase_if(candidates, [](const Path& path) { return !path.has_root_directory(); });
    return candidates;
}

std::optional<Path> find_package_executable(ClientKind kind) {
    switch (kind) {
    case ClientKind::codex: return active_codex_executable();
    case ClientKind::workbuddy: return executable_of_package("*WorkBuddy*", kind);
    case ClientKind::claude: return executable_of_package("Claude", kind);
    case ClientKind::claude_code: return std::nullopt;
    }
    std::unreachable();
}

std::optional<Path> package_executable_from_manifest(const Path& folder, ClientKind kind) {
    const auto manifest = XmlElement::parse(read_appx_manifest(folder).value_or(""));
    const auto* application = manifest ? manifest->find("Application") : nullptr;
    const auto executable = RelativePath::parse(application ? application->attribute("Executable").value_or("") : "");
    if (!executable || !is_launcher_of(kind, executable->file_name()) || !platform::is_file(executable->below(folder)))
        return std::nullopt;
    return executable->below(folder);
}

} // namespace helmwise
