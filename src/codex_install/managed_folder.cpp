#include "codex_install/managed_folder.h"

#include "base/text.h"
#include "codex_install/active_kind.h"
#include "codex_install/managed_metadata.h"
#include "platform/process.h"
#include "process/client_processes.h"

namespace helmwise {
namespace {

// Each is followed by a suffix that is the same for all that belongs to one install.
constexpr std::string_view stage_prefix = ".Codex-stage-";
constexpr std::string_view backup_prefix = ".Codex-backup-";
constexpr std::string_view unproven_prefix = ".Codex-unproven-";

Path entry_named(const Path& folder, std::string_view prefix, std::string_view suffix) {
    return folder / to_path(fmt::format("{}{}", prefix, suffix));
}

std::string suffix_of(const Path& entry, std::string_view prefix) {
    return to_text(entry.filename()).substr(prefix.size());
}

std::vector<Path> entries_in(const Path& folder, std::string_view prefix) {
    auto entries = platform::list_folder(folder).value_or(std::vector<Path>());
    std::erase_if(entries, [&](const Path& entry) { return !to_text(entry.filename()).starts_with(prefix); });
    return entries;
}

FolderSwap managed_swap(const Path& root, std::string_view suffix) {
    return {.folder = root,
            .staged = entry_named(root.parent_path(), stage_prefix, suffix),
            .backup = entry_named(root.parent_path(), backup_prefix, suffix)};
}

/// A mere look tries once, because the window may be waiting and the next look tries again. A copy that has just
/// been stopped gets the time that an install gives it to let go of its folder, which on a busy machine is more.
FolderSwap interrupted_swap(const Path& root, const Path& entry, std::string_view prefix, RunningCodex running) {
    auto swap = managed_swap(root, suffix_of(entry, prefix));
    if (running == RunningCodex::spare)
        swap.patience = 0s;
    return swap;
}

bool runs_from(const Path& folder, ProcessId process) {
    const auto program = platform::canonical_path(platform::process_image_path(process).value_or(Path()));
    const auto real_folder = platform::canonical_path(folder);
    return program && real_folder && is_inside(*program, *real_folder);
}

ProcessNames launchers_running_in(const Path& root) {
    const auto processes = platform::running_processes();
    auto names = client_process_names(ClientKind::codex);
    std::erase_if(names, [&](const std::string& name) {
        return std::ranges::none_of(processes, [&](const platform::RunningProcess& process) {
            return equals_ignore_ascii_case(process.image_name, name) && runs_from(root, process.id);
        });
    });
    return names;
}

bool is_idle(const Path& root, RunningCodex running) {
    const auto launchers = launchers_running_in(root);
    return launchers.empty() || (running == RunningCodex::stop && kill_processes_by_name(launchers));
}

void undo_activation(const Path& root, RunningCodex running) {
    for (const auto& marker : entries_in(root, unproven_prefix)) {
        const auto swap = interrupted_swap(root, marker, unproven_prefix, running);
        // A first install's copy has nothing to give way to, and may have been reported and started already.
        if (!platform::path_exists(swap.backup))
            continue;
        if (!is_idle(root, running) || !swap.swap_out())
            return;
    }
    // Only the backup of a stage is sure to be whole. Any other is what a finished install failed to remove.
    for (const auto& stage : entries_in(root.parent_path(), stage_prefix))
        if (interrupted_swap(root, stage, stage_prefix, running).restore_backup())
            std::ignore = platform::remove_tree(stage);
}

} // namespace

FolderSwap new_managed_swap(const Path& root) {
    return managed_swap(root, fmt::format("{}-{}", platform::current_process_id(), unix_nanoseconds()));
}

Path unproven_marker_in(const Path& copy, const FolderSwap& swap) {
    return entry_named(copy, unproven_prefix, suffix_of(swap.staged, stage_prefix));
}

bool is_ours_to_remove(const Path& root) {
    const auto entries = platform::list_folder(root);
    return entries && (entries->empty() || platform::is_file(root / managed_metadata_name));
}

std::vector<Path> managed_leftovers(const Path& root) {
    auto leftovers = entries_in(root.parent_path(), stage_prefix);
    std::ranges::copy(entries_in(root.parent_path(), backup_prefix), std::back_inserter(leftovers));
    return leftovers;
}

void prove_started_copy(const Path& launcher) {
    const auto root = managed_codex_root();
    if (!root || !is_inside(launcher, *root))
        return;
    recover_unless_locked(*root, [&] {
        for (const auto& marker : entries_in(*root, unproven_prefix))
            if (!platform::path_exists(interrupted_swap(*root, marker, unproven_prefix, RunningCodex::spare).backup))
                std::ignore = platform::remove_file(marker);
    });
}

void recover_interrupted_activation(RunningCodex running) {
    const auto root = managed_codex_root();
    if (root && !(entries_in(*root, unproven_prefix).empty() && entries_in(root->parent_path(), stage_prefix).empty()))
        recover_unless_locked(*root, [&] { undo_activation(*root, running); });
}

} // namespace helmwise
