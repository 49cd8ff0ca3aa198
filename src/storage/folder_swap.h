#pragma once

#include "base/path.h"
#include "base/time.h"
#include "platform/files.h"

#include <functional>
#include <optional>
#include <vector>

namespace helmwise {

/// The message is the bare cause; each caller has its own sentence for each step.
struct SwapError : Failure {
    enum class Step { clear_backup, move_aside, move_in };

    Step step;
    /// Why, after `move_in` failed, the old copy could not be put back. It then lies at the backup path.
    std::optional<std::string> restore_error;
};

/// Replaces a folder by a finished one beside it. Wherever this fails or the process dies, a whole copy is left: in
/// the folder or, when there is none, at the backup path. The staged folder is the caller's to remove after a failure.
struct FolderSwap {
    Path folder;
    Path staged;
    Path backup;
    /// For each rename. Windows refuses it while a file in the folder is open: in a virus scanner, as is usual just
    /// after unpacking, or for some moments after its program has ended.
    Duration patience = 10s;

    /// The old copy, if there is one, stays at the backup path until `discard_backup`.
    Result<void, SwapError> swap_in() const;
    /// Moves the folder to the staged path, where it can be removed without anybody meeting half of it.
    IoResult<> swap_out() const;
    /// Puts the old copy back if the folder is missing. Call it at the start of a run, too: the last one may have
    /// died between its two renames.
    IoResult<> restore_backup() const;
    IoResult<> discard_backup() const;
};

/// Held by whoever installs into the folder or removes it, so that their work is not taken for that of a process that
/// died. Waits for the holder, in this process or another.
Result<platform::File> lock_installation(const Path& folder);
/// Does nothing while somebody holds that lock, but waits for another recovery in this process.
void recover_unless_locked(const Path& folder, const std::function<void()>& recover);

/// The entries named "<prefix><process id>", "<prefix><process id>-…" or "<prefix><process id>.…", but for those of
/// another process that still runs: another instance of the program may be installing. For a caller that has no such
/// folder in use itself.
std::vector<Path> abandoned_folders(const Path& parent, std::string_view prefix);
/// As far as they will go.
void remove_abandoned_folders(const Path& parent, std::string_view prefix);

} // namespace helmwise
