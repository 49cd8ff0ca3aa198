#include "codex_update/appx_registration.h"

#include "base/text.h"
#include "codex_install/discovery.h"
#include "process/powershell.h"

namespace helmwise {
namespace {

// Prints one line: "0|ok", or the HRESULT in eight digits, "|" and the message.
constexpr std::string_view appx_install_script = R"ps($ErrorActionPreference = 'Stop'
try {
    @@INSTALL@@
    '0|ok'
} catch {
    '{0:X8}|{1}' -f [int]$_.Exception.HResult, ($_.Exception.Message -replace '\s+', ' ')
})ps";

constexpr char codex_version_query_script[] =
    "(Get-AppxPackage | Where-Object { $_.Name -eq 'OpenAI.Codex' -or $_.Name -eq 'OpenAI.Codex_customer-install' }"
    " | Sort-Object Version -Descending | Select-Object -First 1).Version";

Result<> judge_result_line(std::string_view code, std::string_view message) {
    if (code == "0")
        return {};
    if (is_one_of(message, {"", "ok"}))
        return fail("Add-AppxPackage 失败（HRESULT=0x{:0>8}）", code);
    return fail("{} (HRESULT=0x{:0>8})", message, code);
}

} // namespace

Result<> add_appx_package(const Path& package) {
    if (!platform::is_file(package))
        return fail("找不到安装包：{}", package);
    const auto script = replace_all(appx_install_script, "@@INSTALL@@", add_appx_package_statement(package));
    const auto command = powershell_task(fmt::format("{}\n{}", powershell_utf8_output, script));
    const auto run = TRY(run_process_with_timeout(command, 1800s));

    const auto printed = decode_utf8_lossy(without_bom(run.standard_output));
    for (const auto line : split_lines(printed))
        if (const auto result = split_once(line, "|"))
            return judge_result_line(trim(result->first), trim(result->second));
    return fail("Windows 安装进程没有返回结果：{}", windows_error_detail(process_failure_text(run)));
}

Result<Path> wait_for_registered_codex(std::string_view version, Duration limit) {
    const auto is_reported = [&] {
        return probe_with_powershell(powershell_task(codex_version_query_script)) == trim(version);
    };
    if (!wait_until(is_reported, limit, 2s))
        return fail("Windows 尚未注册 Codex {}。请安装系统更新、重启 Windows 后重试。", version);
    const auto registered = query_registered_codex_package();
    if (!registered)
        return fail("Codex 已注册，但未能读取 Windows 安装位置");
    return registered->root;
}

} // namespace helmwise
