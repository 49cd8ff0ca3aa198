#include "codex_localization/status.h"

#include "base/fatal.h"
#include "base/text.h"
#include "codex_localization/activity.h"
#include "codex_localization/journal.h"
#include "codex_localization/markers.h"
#include "codex_localization/preflight.h"
#include "codex_localization/tool_status.h"
#include "localization_diagnostic/diagnostic.h"
#include "process/runner.h"

namespace helmwise {
namespace {

std::string why_not_localized() {
    if (registered_localization_state() == LocalizedState::outdated)
        return stale_registered_localization_detail();
    if (in_place_localization_outdated())
        return "Codex 已经更新，之前打好的简体中文补丁随旧版本一起被替换掉了；请重新点「一键汉化」。";
    if (localized_copy_note_exists())
        return "检测到一份残留的汉化副本（Codex 已更新、或上次汉化未完成且已回滚）：它不会再被启动，需要重新汉化。首次使用需下载约 34 MB 语言包。";
    return "可以一键安装 Codex 简体中文；首次使用需要下载约 34 MB 语言包。";
}

LocalizationStatus status_without_tool() {
    const bool localized = codex_localization_active();
    return {.localized = localized, .detail = localized ? "Codex 简体中文界面已生效。" : why_not_localized()};
}

std::string detail_of_report(const ToolStatus& report, bool localized) {
    if (localized && report.runtime_verified)
        return fmt::format("Codex 简体中文界面已通过真实页面验证（已命中 {} 处）。", report.runtime_translated_count);
    if (localized)
        return "汉化组件已安装。首次启动后将自动完成真实页面验证。";
    if (!report.codex_found)
        return "尚未检测到 Codex，请先完成 Codex 安装。";
    if (registered_localization_state() == LocalizedState::outdated)
        return stale_registered_localization_detail();
    if (in_place_localization_outdated() || localized_copy_state(report.codex_path) == LocalizedState::outdated)
        return "Codex 已经更新，之前打好的简体中文补丁对应的是旧版本、已随包体替换失效；请重新点「一键汉化」。";
    if (!report.patch_installed)
        return without_diagnostics(incomplete_localization_message(report));
    return "汉化组件已写入，但安装来源标记未通过校验。";
}

LocalizationStatus status_from_report(const ToolStatus& report) {
    const bool localized = report.patch_installed && codex_localization_active(report.codex_path);
    return {
        .tool_ready = true,
        .localized = localized,
        .runtime_verified = report.runtime_verified,
        .ready_to_install = report.ready_to_install,
        .codex_path = report.codex_path,
        .detail = detail_of_report(report, localized),
    };
}

LocalizationStatus status_without_report() {
    LocalizationStatus status{.tool_ready = true, .localized = codex_localization_active()};
    status.detail = status.localized ? "汉化文件与事务记录已复核；启动 Codex 后将继续检查真实中文界面。"
                                     : "汉化状态输出暂时不可读，请重新执行汉化。";
    if (const auto install = detect_active_codex_install())
        if (const auto entry = real_codex_entry(*install))
            status.codex_path = entry->folder;
    return status;
}

} // namespace

Result<LocalizationStatus> report_localization_status(std::chrono::seconds limit) {
    auto command = TRY(localization_tool_command());
    command.arguments.insert(command.arguments.end(), {"status", "--json"});
    std::ranges::copy(codex_path_arguments(), std::back_inserter(command.arguments));

    const auto run = run_process_with_timeout(command, limit);
    if (!run && run.error().timed_out)
        return fail("汉化状态检查超时（{} 秒），请重试。", limit.count());
    if (!run)
        return fail("启动汉化状态检查失败：{}", run.error());
    // The tool reports with either of these.
    if (run->exit_code != 0 && run->exit_code != 2)
        return fail("汉化状态检查失败：{}", trim(decode_utf8_lossy(run->standard_error)));

    for (const auto* stream : {&run->standard_output, &run->standard_error})
        if (const auto report = parse_tool_status_output(*stream))
            return status_from_report(*report);
    return status_without_report();
}

Result<LocalizationStatus> wait_localization_status() {
    if (!localization_tool_ready())
        return status_without_tool();
    return run_guarded("等待汉化状态检查失败：{}", [] { return report_localization_status(); });
}

Result<LocalizationStatus> check_codex_localization() {
    auto status = wait_localization_status();
    if (!status)
        return std::unexpected(without_diagnostics(status.error()));
    return status;
}

} // namespace helmwise
