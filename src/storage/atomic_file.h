#pragma once

#include "base/path.h"
#include "platform/io_error.h"

#include <mutex>
#include <optional>
#include <span>

// Whole-file writes that nobody ever sees half done. What they write, only the owner can read.
namespace helmwise {

/// Holds the file's entry in `PATH_LOCKS`: one thread of this process at a time, and not twice. Paths are the same
/// when their texts are, but for case. Lock a file before its ".bak" copy, never after.
[[nodiscard]] std::unique_lock<std::mutex> lock_path(const Path& path);

Path backup_path_for(const Path& path);
/// "<folder>/<file name>.zarv-<kind>-<nanoseconds>-<process id>"
Path sibling_temp_path(const Path& folder, const Path& path, std::string_view kind);
/// Removes from the folders the drafts of writes that were cut short, which may hold a key: those "tmp" ones whose
/// process no longer runs, there and beside the file that a link in them leads to, and in `old_style_folder`, where
/// earlier builds wrote the user's variables, those of theirs that are minutes old. A draft of this process, or of
/// another that runs, may still be written and renamed.
void remove_abandoned_drafts(std::span<const Path> folders, const std::optional<Path>& old_style_folder = {});

/// Nothing when there is no such file.
IoResult<std::optional<std::string>> read_file_if_present(const Path& path);

/// For a caller that holds the path's lock. Creates missing folders. A link stays a link, and the file that it
/// leads to is replaced.
IoResult<> replace_file_atomically(const Path& path, std::string_view content);
IoResult<> write_file_atomic(const Path& path, std::string_view content);
/// First copies what the file held, if anything, to its ".bak". A failed copy does not stop the write.
IoResult<> write_file_with_backup(const Path& path, std::string_view content);

/// Moves a file aside and says where it now lies: where it was, when it could not be moved.
Path quarantine_corrupt_file(const Path& path);

} // namespace helmwise
