#include "codex_localization/apply.h"

#include "base/fatal.h"
#include "codex_localization/activity.h"
#include "codex_localization/elevated_run.h"
#include "codex_localization/language_pack.h"
#include "codex_localization/markers.h"
#include "codex_localization/preflight.h"
#include "codex_localization/removal.h"
#include "codex_localization/shortcut.h"
#include "codex_localization/transaction.h"
#include "ipc/single_run.h"
#include "localization_diagnostic/classification.h"
#include "platform/desktop.h"
#include "platform/environment.h"
#include "process/client_processes.h"
#include "storage/temporary_path.h"
#include "telemetry/operation.h"

namespace helmwise {
namespace {

using enum LocalizationStage;

/// Tells telemetry in which step a failure happened, unless the failure already says.
template <class T>
Result<T> in_step(std::string_view step, Result<T> result) {
    if (result)
        return result;
    return std::unexpected(attach_failure_diagnostic(step, result.error(), LOCALIZATION_TOOL_VERSION));
}

Result<> fetch_tool(const LocalizationChannel& progress) {
    progress.send({downloading, 0, "正在通过 Windows 系统下载 Codex 简体中文语言包…"});
    const TemporaryPath pack(platform::temporary_folder() /
                             fmt::format("ZARV-Codex-zh-CN-{}-{}-{}.zip", LOCALIZATION_TOOL_VERSION,
                                         platform::current_process_id(), unix_nanoseconds()));
    const auto download = [&] { return download_language_pack(pack.path()); };
    const auto size = TRY(in_step("language_pack_download", run_guarded("等待 Windows 系统下载失败：{}", download)));
    progress.send({verifying, 62, "语言包下载及 SHA-256 校验完成。", size, size});

    progress.send({extracting, 64, "正在准备汉化工具…", size, size});
    const auto install = [&] { return install_localization_tool(pack.path()); };
    TRY(in_step("language_pack_extract", run_guarded("等待语言包解压失败：{}", install)));
    progress.send({extracting, 68, "汉化工具准备完成。", size, size});
    return {};
}

Result<ToolRun> prepare(ToolMode mode, const LocalizationChannel& progress) {
    progress.send({preparing, 0, "正在准备 Codex 汉化…"});
    if (localization_tool_ready())
        progress.send({preparing, 65, "汉化工具已就绪。"});
    else
        TRY(fetch_tool(progress));
    return ToolRun{mode, progress, codex_path_arguments()};
}

Result<> run_tool(const ToolRun& run) {
    return run_guarded("等待 Codex 汉化操作失败：{}", [&] {
        auto outcome = run_localization_tool_with_elevation(run, platform::is_user_an_admin());
        // A run that changed nothing has left an earlier copy working.
        if (!outcome && run.installs() && !localized_codex_copy_executable())
            std::ignore = sync_localized_codex_shortcut(false);
        return in_step("tool_start", std::move(outcome));
    });
}

/// A failure here is worth telling, but not worth stopping for.
std::optional<std::string> sync_shortcut(const ToolRun& run) {
    const auto synced = sync_localized_codex_shortcut(run.installs());
    if (synced)
        return std::nullopt;
    run.report(98, synced.error());
    return synced.error();
}

/// For an install whose tool succeeded, but whose result did not pass the check.
std::unexpected<std::string> roll_back(const ToolRun& run, std::string_view detail) {
    const auto undone = run_guarded("回滚任务失败：{}", [&] { return run_localization_tool(run.undoing()); });
    if (undone)
        discard_localization_journal();
    std::ignore = sync_localized_codex_shortcut(false);
    const auto error = undone ? std::nullopt : std::optional(undone.error());
    return std::unexpected(postcheck_failure_message(detail, error, LOCALIZATION_TOOL_VERSION));
}

std::string how_to_start(const std::optional<std::string>& shortcut_error) {
    if (registered_localization_state() == LocalizedState::current)
        return "汉化已生效。请用开始菜单里的「ChatGPT 汉化版」图标，或本页的「打开 Codex」按钮启动中文版；开始菜单里另一个「ChatGPT」是英文的官方版（它负责自动更新，请不要卸载）。";
    if (in_place_localization_current() || !localized_copy_note_exists())
        return "汉化已生效。直接从开始菜单或桌面图标打开 Codex 就是简体中文。";
    if (shortcut_error) {
        constexpr std::string_view full_stop = "。";
        const std::string_view cause = *shortcut_error;
        return fmt::format("汉化已生效，但快捷方式创建失败：{}。请用本页的「打开 Codex」按钮启动中文版。",
                           cause.ends_with(full_stop) ? cause.substr(0, cause.size() - full_stop.size()) : cause);
    }
    return "汉化已生效。请用桌面上的「Codex 简体中文版」图标，或本页的「打开 Codex」按钮启动中文版；从开始菜单直接打开的是英文版。";
}

Result<LocalizationStatus> localize(const LocalizationChannel& progress) {
    TRY(in_step("preflight", require_codex_for_localization()));
    const auto run = TRY(prepare(ToolMode::install, progress));
    run.report(70, "正在关闭 Codex 并安装简体中文…");
    TRY(run_tool(run));
    const auto shortcut_error = sync_shortcut(run);

    auto status = wait_localization_status();
    if (!status || !status->localized)
        return roll_back(run, status ? status->detail : status.error());
    status->detail = how_to_start(shortcut_error);
    progress.send({complete, 100, "Codex 汉化完成。"});
    return status;
}

/// Without the tool at hand: a copy can be taken away without one, and nothing has to be fetched for that.
Result<LocalizationStatus> remove_copies(const LocalizationChannel& progress) {
    const ToolRun run{ToolMode::uninstall, progress, {}};
    progress.send({preparing, 0, "正在准备 Codex 汉化…"});
    run.report(70, "正在关闭 Codex 并恢复英文界面…");
    // Only a copy that runs holds its files.
    if (localized_copy_running())
        TRY(in_step("stop_processes", kill_processes_by_name(client_process_names(ClientKind::codex))));
    TRY(in_step("restore", remove_localized_copies()));
    sync_shortcut(run);

    auto status = TRY(in_step("postcheck", wait_localization_status()));
    progress.send({complete, 100, status.localized ? status.detail : "已恢复 Codex 英文界面。"});
    return status;
}

Result<LocalizationStatus> restore_english(const LocalizationChannel& progress) {
    if (!localization_tool_ready() && only_copies_localized())
        return remove_copies(progress);
    const auto run = TRY(prepare(ToolMode::uninstall, progress));
    run.report(70, "正在关闭 Codex 并恢复英文界面…");
    const bool had_copy = localized_codex_copy_executable().has_value();
    TRY(run_tool(run));
    sync_shortcut(run);

    // The journal is what shows the check a restore that did not take, so it goes only once this one is seen to have.
    if (had_copy && !localized_codex_copy_executable())
        discard_localization_journal();
    auto status = TRY(in_step("postcheck", wait_localization_status()));
    if (!status.localized)
        discard_localization_journal();
    progress.send({complete, 100, status.localized ? status.detail : "已恢复 Codex 英文界面。"});
    return status;
}

Result<LocalizationStatus> perform(std::string_view action, const LocalizationChannel& progress) {
    if (action == "install")
        return localize(progress);
    if (action == "restore")
        return restore_english(progress);
    return fail("不支持的汉化操作。");
}

} // namespace

Result<LocalizationStatus> apply_codex_localization(const std::string& action, const LocalizationChannel& progress) {
    static SingleRun localizations;
    const auto turn = TRY(localizations.begin("Codex 汉化操作正在进行，请等待本次操作结束。"));

    const bool restores = action == "restore";
    const RecordedOperation operation("localization",
                                      restores ? "codex.localization.restore" : "codex.localization.install");
    auto status = perform(action, progress);
    if (!status) {
        operation.failed(status.error(), "operation_failed");
        return std::unexpected(without_diagnostics(status.error()));
    }
    if (status->localized == restores)
        operation.failed("Localization post-validation failed", "verification_failed");
    else
        operation.succeeded();
    return status;
}

} // namespace helmwise
