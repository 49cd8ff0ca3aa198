#pragma once

#include "storage/folder_swap.h"

// The folder of the managed copy, and what installs put beside it. To change either, hold `lock_installation`.
namespace helmwise {

/// The managed root, with a stage and a backup path that no other install uses.
FolderSwap new_managed_swap(const Path& root);

/// The file that a new copy carries from its stage until it has been seen to start.
Path unproven_marker_in(const Path& copy, const FolderSwap& swap);

/// Whether the folder bears our marker, however broken the rest, or is empty. Any other may well be the user's.
bool is_ours_to_remove(const Path& root);

/// The stages beside the root, then the backups.
std::vector<Path> managed_leftovers(const Path& root);

/// The Codex that was started for the launch check outlives the install, and the user may be at work in it.
enum class RunningCodex { spare, stop };

/// After an install that died: takes out a copy that it had not proven, puts back the one it had moved aside and
/// removes what it had unpacked. A copy that is spared stays for a later call, and so does one that has no older
/// copy to give way to.
void recover_interrupted_activation(RunningCodex running = RunningCodex::spare);

/// After a launch of that executable has seen it start: a copy that stayed for want of an older one is proven.
void prove_started_copy(const Path& launcher);

} // namespace helmwise
