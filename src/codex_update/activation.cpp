#include "codex_update/activation.h"

#include "codex_install/active_kind.h"
#include "codex_install/managed_metadata.h"
#include "codex_update/launch_check.h"

#include <cstdio>

namespace helmwise {
namespace {

std::string with_cleanup_failure(std::string_view message, std::string_view cause) {
    return fmt::format("{}；清理失败：{}", message, cause);
}

std::string with_rollback_failure(std::string_view message, std::string_view cause) {
    return fmt::format("{}；回滚旧版失败：{}；受管安装需要人工修复", message, cause);
}

/// Returns the message, with a word about a stage that would not go. Not while the old copy is still to be put back:
/// the stage is what tells the recovery to do that.
std::string remove_stage(const FolderSwap& swap, const std::string& message) {
    const auto removed = platform::remove_tree(swap.staged);
    return removed ? message : with_cleanup_failure(message, removed.error().message);
}

Result<> move_stage_into_place(const FolderSwap& swap) {
    if (const auto marked = platform::write_file(unproven_marker_in(swap.staged, swap), ""); !marked)
        return std::unexpected(remove_stage(swap, fmt::format("启用 Codex 新版本失败：{}", marked.error())));
    const auto swapped = swap.swap_in();
    if (swapped)
        return {};
    const auto& error = swapped.error();
    const auto message = error.step == SwapError::Step::move_in ? fmt::format("启用 Codex 新版本失败：{}", error)
                                                                : fmt::format("移动旧版 Codex 到备份失败：{}", error);
    return std::unexpected(error.restore_error ? with_rollback_failure(message, *error.restore_error)
                                               : remove_stage(swap, message));
}

/// Returns the message, extended by whatever could not be undone.
std::string roll_back_managed_codex_install(const FolderSwap& swap, std::string message) {
    if (const auto isolated = swap.swap_out(); !isolated) {
        message = with_cleanup_failure(
            message, fmt::format("隔离新版本失败：{}；已保留完整受管安装，请退出 Codex 后重试", isolated.error()));
        const bool had_old_copy = platform::path_exists(swap.backup);
        return had_old_copy ? with_rollback_failure(message, "新版本仍占用安装目录，旧版备份已保留") : message;
    }
    if (const auto restored = swap.restore_backup(); !restored)
        return with_rollback_failure(message, restored.error().message);
    return remove_stage(swap, message);
}

Result<> record_portable_as_active(const Path& root) {
    TRY(explain(platform::create_folders(root.parent_path()), "创建 Codex 安装状态目录失败：{}"));
    return write_active_install_kind(active_kind_path(root), id_of(ActiveInstallKind::portable));
}

/// The marker goes before the kind file changes, which must never name a copy that a recovery would take out.
Result<ManagedActivation> activate(const FolderSwap& swap, const Path& launcher, Duration launch_limit) {
    const auto form = TRY(explain(check_managed_codex_launch(launcher, launch_limit), "受管 Codex 健康检查失败：{}"));
    record_portable_launch_form(swap.folder, form == LaunchForm::no_sandbox);
    TRY(explain(platform::remove_file(unproven_marker_in(swap.folder, swap)), "提交 Codex 安装状态失败：{}"));
    TRY(explain(record_portable_as_active(swap.folder), "提交 Codex 安装状态失败：{}"));
    return ManagedActivation{.launcher_path = launcher};
}

} // namespace

Result<ManagedActivation> commit_managed_codex_install(const FolderSwap& swap, const Path& launcher_name,
                                                       Duration launch_limit) {
    TRY(move_stage_into_place(swap));
    auto activation = activate(swap, swap.folder / launcher_name, launch_limit);
    if (!activation)
        return std::unexpected(roll_back_managed_codex_install(swap, activation.error()));

    if (const auto discarded = swap.discard_backup(); !discarded) {
        const auto warning = fmt::format("新版本健康检查成功，但旧版备份清理失败，将延迟清理：{}", discarded.error());
        std::fputs((warning + '\n').c_str(), stderr);
        activation->warnings.push_back(warning);
    } else {
        // With a copy that is known to start, what earlier installs had to leave is of no more use.
        for (const auto& leftover : managed_leftovers(swap.folder))
            std::ignore = platform::remove_tree(leftover);
    }
    return activation;
}

} // namespace helmwise
