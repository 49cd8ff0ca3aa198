#include "client_discovery/start_menu.h"

#include "base/text.h"
#include "codex_localization/activity.h"
#include "process/powershell.h"

namespace helmwise {
namespace {

struct StartAppsQuery {
    std::string_view filter;
    std::string_view ordering = "Sort-Object AppID";
};

StartAppsQuery start_apps_query(ClientKind kind) {
    switch (kind) {
    case ClientKind::codex: // Our localized package comes first.
        return {"$_.AppID -like 'OpenAI.Codex*!*' -or ($_.Name -eq 'Codex' -and $_.AppID -notlike 'OpenAI.ChatGPT*!*')",
                "Sort-Object { if ($_.AppID -like 'OpenAI.Codex.ZARV*') { 0 } else { 1 } }"};
    case ClientKind::workbuddy:
        return {"$_.Name -eq 'WorkBuddy' -or $_.Name -like '*WorkBuddy*' -or $_.AppID -like '*WorkBuddy*!*'"};
    case ClientKind::claude: return {"$_.Name -eq 'Claude' -or $_.AppID -like 'Claude_*!*'"};
    case ClientKind::claude_code: return {"$false"};
    }
    std::unreachable();
}

std::optional<Path> if_file(std::optional<Path> path) {
    return path && platform::is_file(*path) ? path : std::nullopt;
}

std::optional<Path> workbuddy_shortcut_target() {
    constexpr std::string_view script =
        R"ps($ws=New-Object -ComObject WScript.Shell; )ps"
        R"ps($roots=@([Environment]::GetFolderPath('Programs'),($env:ProgramData+'\Microsoft\Windows\Start Menu\Programs')); )ps"
        R"ps(Get-ChildItem -LiteralPath $roots -Filter '*.lnk' -Recurse -ErrorAction SilentlyContinue | )ps"
        R"ps(Where-Object {$_.BaseName -like '*WorkBuddy*'} | )ps"
        R"ps(ForEach-Object {$t=$ws.CreateShortcut($_.FullName).TargetPath; )ps"
        R"ps(if($t -and (Split-Path -Leaf $t) -match '^(?:WorkBuddy\.exe)$' -and (Test-Path -LiteralPath $t -PathType Leaf)) )ps"
        R"ps({ $t; break }})ps";
    const auto output = probe_with_powershell(fmt::format("{}; {}", powershell_utf8_output, script));
    return output ? if_file(to_path(trim(split_lines(*output).front()))) : std::nullopt;
}

} // namespace

std::optional<std::string> find_start_app_id(ClientKind kind) {
    const auto [filter, ordering] = start_apps_query(kind);
    const auto id = probe_with_powershell(
        fmt::format("Get-StartApps | Where-Object {{ {} }} | {} | Select-Object -First 1 -ExpandProperty AppID", filter,
                    ordering),
        no_time_limit);
    return id && !has_control_character(*id) && !id->contains("\uFFFD") ? id : std::nullopt;
}

std::optional<Path> find_start_menu_shortcut(ClientKind kind, const ClientLocation& location) {
    if (kind == ClientKind::codex)
        if (auto localized = if_file(localized_codex_copy_executable()))
            return localized;
    if (auto packaged = find_package_executable(kind))
        return packaged;
    return find_unpackaged_executable(kind, location);
}

std::optional<Path> find_unpackaged_executable(ClientKind kind, const ClientLocation& location) {
    if (auto candidate = if_file(location.executable))
        return candidate;
    // Only WorkBuddy is found by its shortcut: Codex and Claude Desktop are packages, and Claude Code has none.
    return kind == ClientKind::workbuddy ? workbuddy_shortcut_target() : std::nullopt;
}

} // namespace helmwise
