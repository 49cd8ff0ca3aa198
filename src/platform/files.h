#pragma once

#include "base/path.h"
#include "platform/handle.h"
#include "platform/io_error.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Every touch of the disk goes through here: std::filesystem's operations word their errors in the ANSI code page
// on Windows and know nothing of long paths.
namespace helmwise::platform {

/// An open file or pipe. Others may read, write, rename and delete it meanwhile.
class File {
public:
    enum class Mode {
        read,
        create,     ///< Empties a file that exists.
        create_new, ///< Fails on a file that exists. Only the owner can read the new one.
        append,     ///< Creates a missing file. One write lands whole, whoever else appends.
        lock,       ///< Creates a missing file and keeps the content of one that exists.
    };

    static IoResult<File> open(const Path& path, Mode mode);
    explicit File(Handle handle) : handle_(std::move(handle)) {}

    /// What fits and is there, in the buffer; empty at the end.
    IoResult<std::string_view> read(std::span<char> buffer);
    /// Hands the rest to `consume`, through one fixed buffer.
    IoResult<> read_blocks(const std::function<void(std::string_view)>& consume);
    IoResult<> write(std::string_view bytes);
    IoResult<> seek(std::uint64_t offset);
    IoResult<std::uint64_t> size() const;
    IoResult<> flush_to_disk();

    /// An exclusive lock against every other opener, in any process, held until the file is closed.
    IoResult<> lock();
    /// False when somebody else holds the lock.
    IoResult<bool> try_lock();

    NativeHandle native() const { return handle_.get(); }

private:
    Handle handle_;
};

enum class FileType { file, folder, link, other };

struct FileInfo {
    FileType type;
    std::uint64_t size;
    std::uint64_t modified_unix_seconds;
};

/// About what a link points to.
IoResult<FileInfo> file_info(const Path& path);
/// About the link itself.
IoResult<FileInfo> link_info(const Path& path);
/// These three say no to what cannot be examined.
bool path_exists(const Path& path);
bool is_file(const Path& path);
bool is_folder(const Path& path);
/// The one name of what exists there, all links followed. For comparing, not for showing: on Windows it has a prefix.
IoResult<Path> canonical_path(const Path& path);

IoResult<std::string> read_file(const Path& path);
/// Not atomic: for files that nobody misses. Otherwise see storage/atomic_file.h.
IoResult<> write_file(const Path& path, std::string_view bytes);
/// The paths of the folder's entries, in no particular order.
IoResult<std::vector<Path>> list_folder(const Path& folder);

/// Fails on one that exists.
IoResult<> create_folder(const Path& folder);
/// With its missing ancestors; one that exists is fine.
IoResult<> create_folders(const Path& folder);

/// Renames a file or folder within its volume, replacing a file of that name.
IoResult<> rename_path(const Path& from, const Path& to);
/// Gives an existing file the content of `replacement`, which disappears. On Windows a failure can leave the
/// target gone and the replacement in its old place.
IoResult<> replace_file(const Path& target, const Path& replacement);

IoResult<> remove_file(const Path& path);
IoResult<> remove_empty_folder(const Path& folder);
/// Removes a file, or a folder with all in it. Links are removed, never followed. What is already gone is fine.
IoResult<> remove_tree(const Path& path);

} // namespace helmwise::platform
