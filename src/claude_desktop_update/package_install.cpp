#include "claude_desktop_update/package_install.h"

#include "base/quoting.h"
#include "base/text.h"
#include "codex_install/discovery.h"
#include "platform/environment.h"
#include "process/powershell.h"
#include "storage/folder_swap.h"
#include "storage/temporary_path.h"

namespace helmwise {
namespace {

using platform::File;

constexpr std::string_view script_prefix = "zarv-install-";
constexpr int script_failed = 1;
constexpr int elevation_failed = 9;

bool install_as_user(const Path& package) {
    const auto script = fmt::format("$ErrorActionPreference='Stop'; try {{ {}; exit 0 }} catch {{ exit 1 }}",
                                    add_appx_package_statement(package));
    const auto run = run_process_with_timeout(powershell_task(script), 900s);
    return run && run->exit_code == 0;
}

/// An elevated process cannot be given our pipes, so it writes a log. Without the byte-order mark Windows PowerShell
/// would read the paths in the ANSI code page.
std::string elevated_script(const Path& package, const Path& log) {
    return fmt::format("{}{}\r\n"
                       "$log = {}\n"
                       "\"start $(Get-Date -Format o)\" | Out-File -FilePath $log -Encoding utf8\n"
                       "$global:ErrorActionPreference = 'Continue'\n"
                       "try {{\n"
                       "{}\n"
                       "\"ok\" | Out-File -FilePath $log -Append -Encoding utf8\n"
                       "exit 0\n"
                       "}} catch {{\n"
                       "(\"ERR \" + $_.Exception.Message) | Out-File -FilePath $log -Append -Encoding utf8\n"
                       "exit 1\n"
                       "}}\r\n",
                       utf8_bom, powershell_utf8_output, quote_for_powershell(to_text(log)),
                       add_appx_package_statement(package));
}

/// Never into a file that is already there: whoever made that one could change what runs elevated.
Result<TemporaryPath> write_script(const Path& path, std::string_view text) {
    auto file = TRY(File::open(path, File::Mode::create_new));
    TemporaryPath script(path);
    TRY(file.write(text));
    return script;
}

/// Start-Process joins its arguments with blanks and quotes none of them.
ProcessCommand elevating_launcher(const Path& script) {
    return powershell_task(fmt::format(
        "try {{ $p = Start-Process -FilePath powershell.exe -ArgumentList '-NoProfile','-ExecutionPolicy','Bypass',"
        "'-File',{} -Verb RunAs -Wait -PassThru -ErrorAction Stop; exit $p.ExitCode }} catch {{ exit {} }}",
        quote_for_powershell(fmt::format("\"{}\"", script)), elevation_failed));
}

std::string read_log(const Path& path) {
    const auto bytes = platform::read_file(path).value_or("");
    return std::string(is_valid_utf8(bytes) ? trim(without_bom(bytes)) : "");
}

Result<> judge_elevated_run(const ProcessOutput& run, std::string_view log) {
    switch (run.exit_code) {
    case 0: return {};
    case elevation_failed: return fail("安装需要管理员权限，但提权请求没有成功（UAC 被取消或被策略拦截）");
    case script_failed:
        if (log == "ERR")
            return fail("安装失败（UAC 确认被取消，或被系统策略拦截）。请重试并在弹窗里点「是」");
        return fail("安装失败：{}", log.empty() ? windows_error_detail(process_failure_text(run))
                                                : std::string(trim(take_characters(log, 2000))));
    default: return fail("安装未完成（退出码 {}）。{}", run.exit_code, log);
    }
}

/// A run that ended during its prompt leaves its script and log; a later process may get the same id. None of ours is
/// in use: one install runs at a time.
void remove_scripts_of_dead_processes() {
    for (const auto& file : abandoned_folders(platform::temporary_folder(), script_prefix))
        if (is_one_of(to_text(file.extension()), {".ps1", ".log"}))
            std::ignore = platform::remove_file(file);
}

Result<> install_elevated(const Path& package) {
    remove_scripts_of_dead_processes();
    const auto stem = platform::temporary_folder() / fmt::format("{}{}", script_prefix, platform::current_process_id());
    const TemporaryPath log(Path(stem) += ".log");
    const auto script =
        TRY(explain(write_script(Path(stem) += ".ps1", elevated_script(package, log.path())), "写入安装脚本失败：{}"));
    std::ignore = platform::remove_file(log.path());
    const auto run =
        TRY(explain(run_process_with_timeout(elevating_launcher(script.path()), 1800s), "启动安装进程失败：{}"));
    return judge_elevated_run(run, read_log(log.path()));
}

Result<> wait_for_installed_version(const std::string& version, Duration limit) {
    if (wait_until([&] { return query_appx_package_version("Claude") == version; }, limit, 500ms))
        return {};
    return fail(
        "安装包已提交给 Windows，但系统里查到的版本不是 {}。请重启电脑后再确认，或到「设置 → 应用」里检查 Claude Desktop。",
        version);
}

} // namespace

Result<> install_claude_desktop_package(const Path& package, const std::optional<std::string>& expected_version,
                                        Duration version_limit) {
    if (!platform::is_file(package))
        return fail("找不到安装包：{}", package);
    if (!install_as_user(package))
        TRY(install_elevated(package));
    if (expected_version)
        TRY(wait_for_installed_version(*expected_version, version_limit));
    return {};
}

} // namespace helmwise
