#include "claude_update/install.h"

#include "base/text.h"
#include "claude_update/executable.h"
#include "ipc/single_run.h"
#include "process/powershell.h"
#include "settings/settings.h"
#include "telemetry/operation.h"

namespace helmwise {
namespace {

using enum InstallStage;

ProcessCommand claude_install_script_command() {
    return powershell_task(
        fmt::format("{}; $ErrorActionPreference = 'Stop'; try {{ irm {} | iex }} catch {{ Write-Error $_; exit 1 }}",
                    powershell_utf8_output, settings::claude_install_script_url()));
}

std::string last_lines_of(std::string_view output) {
    const auto text = decode_utf8_lossy(without_bom(output));
    std::vector<std::string> lines;
    for (const auto line : split_lines(text))
        if (!is_blank(line))
            lines.emplace_back(trim(line));
    return join(std::span(lines).last(std::min(lines.size(), 4uz)), " / ");
}

std::string claude_install_exit_message(const ProcessOutput& run) {
    const auto errors = last_lines_of(run.standard_error);
    const auto summary = errors.empty() ? last_lines_of(run.standard_output) : errors;
    if (summary.empty())
        return fmt::format("官方安装脚本以退出码 {} 结束", run.exit_code);
    return fmt::format("官方安装脚本以退出码 {} 结束：{}", run.exit_code, take_characters(summary, 400));
}

/// A script that ends well has installed nothing unless the launcher runs and says its version.
Result<std::string> completion_text(const Path& executable, const std::optional<std::string>& previous_version) {
    const auto version = claude_code_version(executable);
    if (!version)
        return fail(
            "官方安装脚本已结束，但 Claude Code 无法运行，读不到版本号（{}）。请重开一个终端确认 `claude --version` 是否可用。",
            executable);
    if (version == previous_version)
        return fmt::format("官方安装脚本已执行，Claude Code 仍是安装前的 v{}（{}）", *version, executable);
    return fmt::format("Claude Code 安装完成：v{}（{}）", *version, executable);
}

Result<> install_with_script(const ClientInstallChannel& progress, Duration limit) {
    progress.send({.stage = preparing, .detail = "正在检查本机 Claude Code 状态…"});
    const auto previous_version = installed_claude_code_version();

    progress.send({.stage = downloading,
                   .detail = fmt::format("正在准备官方安装脚本（{}）", settings::claude_install_script_url())});
    const auto run = TRY(run_installer_command(claude_install_script_command(), limit));
    if (run.exit_code != 0)
        return emit_client_install_error(progress, claude_install_exit_message(run));

    progress.send({.stage = installing, .detail = "官方安装脚本执行完成，正在确认安装位置…"});
    const auto executable = find_claude_code_executable();
    if (!executable)
        return emit_client_install_error(
            progress,
            "官方安装脚本已结束，但没有找到 claude 可执行文件。请重开一个终端确认 `claude --version` 是否可用。");

    progress.send({.stage = verifying, .detail = "正在校验版本…"});
    auto completion = completion_text(*executable, previous_version);
    if (!completion)
        return emit_client_install_error(progress, std::move(completion).error());
    progress.send({.stage = complete, .percent = 100, .detail = std::move(*completion), .install_path = executable});
    return {};
}

} // namespace

Result<> install_or_update_claude(const ClientInstallChannel& progress, Duration script_limit) {
    static SingleRun installs;
    const auto turn = TRY(installs.begin("Claude Code 正在安装，请等待本次安装结束。"));
    const RecordedOperation operation("install", "claude.install");
    return operation.finish(install_with_script(progress, script_limit), classify_claude_install_error);
}

std::string_view classify_claude_install_error(std::string_view message) {
    const auto text = to_lower(message);
    if (contains_any(text, {"已中止", "超时"}))
        return "install.timeout";
    if (contains_any(text, {"权限", "denied"}))
        return "install.permission";
    if (contains_any(text, {"curl", "无法连接", "connect"}))
        return "install.network";
    return "install.failed";
}

} // namespace helmwise
