#include "codex_localization/shortcut.h"

#include "base/quoting.h"
#include "base/text.h"
#include "codex_localization/markers.h"
#include "process/powershell.h"
#include "process/runner.h"

namespace helmwise {
namespace {

constexpr std::string_view shortcut_name = "Codex 简体中文版.lnk";

/// The statements find the shortcut's path in $link.
std::string in_both_folders(std::string_view statements) {
    return fmt::format(
        "foreach($folder in @([Environment]::GetFolderPath('Desktop'),"
        "[Environment]::GetFolderPath('Programs'))){{ if($folder){{ $link=Join-Path $folder {}; {} }} }}",
        quote_for_powershell(shortcut_name), statements);
}

std::string removing_script() {
    // It looks first, because even a silenced error makes PowerShell exit with 1.
    return in_both_folders("if(Test-Path -LiteralPath $link){ Remove-Item -LiteralPath $link -Force }");
}

Result<std::string> creating_script() {
    const auto target = noted_copy_executable();
    if (!target)
        return fail("汉化副本已经生成，但没有找到启动程序。");
    constexpr std::string_view save = "$shortcut=$ws.CreateShortcut($link); "
                                      "$shortcut.TargetPath=$target; $shortcut.WorkingDirectory=$working; "
                                      "$shortcut.IconLocation=\"$target,0\"; $shortcut.Save()";
    return fmt::format("$ws=New-Object -ComObject WScript.Shell; $target={}; "
                       "$working=Split-Path -Parent $target; {}",
                       quote_for_powershell(to_text(*target)), in_both_folders(save));
}

} // namespace

Result<> sync_localized_codex_shortcut(bool create) {
    // Without a copy the tool has patched Codex where it lies.
    const bool needed = create && localized_copy_note_exists() && !in_place_localization_current() &&
                        registered_localization_state() == LocalizedState::none;
    const auto script = needed ? TRY(creating_script()) : removing_script();
    const auto command =
        powershell_task(fmt::format("{}; $ErrorActionPreference='Stop'; {}", powershell_utf8_output, script));
    const auto run = TRY(explain(run_process_with_timeout(command, no_time_limit), "创建 Codex 汉化快捷方式失败：{}"));
    if (run.exit_code != 0)
        return fail("更新 Codex 汉化快捷方式失败：{}", trim(decode_utf8_lossy(run.standard_error)));
    return {};
}

} // namespace helmwise
