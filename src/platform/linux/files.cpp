#include "platform/files.h"

#include "base/cleanup.h"
#include "base/text.h"
#include "platform/linux/posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace helmwise::platform {
namespace {

int open_flags(File::Mode mode) {
    switch (mode) {
    case File::Mode::read: return O_RDONLY;
    case File::Mode::create: return O_WRONLY | O_CREAT | O_TRUNC;
    case File::Mode::create_new: return O_WRONLY | O_CREAT | O_EXCL;
    case File::Mode::append: return O_WRONLY | O_CREAT | O_APPEND;
    case File::Mode::lock: return O_RDWR | O_CREAT;
    }
    std::unreachable();
}

IoResult<FileInfo> examine(const Path& path, int flags) {
    struct stat status{};
    TRY(check(fstatat(AT_FDCWD, path.c_str(), &status, flags)));
    const auto type = S_ISREG(status.st_mode)   ? FileType::file
                      : S_ISDIR(status.st_mode) ? FileType::folder
                      : S_ISLNK(status.st_mode) ? FileType::link
                                                : FileType::other;
    return FileInfo{type, static_cast<std::uint64_t>(status.st_size),
                    static_cast<std::uint64_t>(std::max<time_t>(status.st_mtime, 0))};
}

} // namespace

IoResult<File> File::open(const Path& path, Mode mode) {
    // As on Windows, the name says whether a file is a program.
    const bool is_program = equals_ignore_ascii_case(to_text(path.extension()), ".exe");
    const mode_t rights = (is_program ? 0777 : 0666) & (mode == Mode::create_new ? S_IRWXU : 0777);
    Handle handle(::open(path.c_str(), open_flags(mode) | O_CLOEXEC, rights));
    if (!handle)
        return os_failure();
    return File(std::move(handle));
}

IoResult<std::string_view> File::read(std::span<char> buffer) {
    const auto size = uninterrupted([&] { return ::read(descriptor(handle_), buffer.data(), buffer.size()); });
    TRY(check(size));
    return std::string_view(buffer.data(), static_cast<std::size_t>(size));
}

IoResult<> File::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto size = uninterrupted([&] { return ::write(descriptor(handle_), bytes.data(), bytes.size()); });
        TRY(check(size));
        bytes.remove_prefix(static_cast<std::size_t>(size));
    }
    return {};
}

IoResult<> File::seek(std::uint64_t offset) {
    return check(lseek(descriptor(handle_), static_cast<off_t>(offset), SEEK_SET));
}

IoResult<std::uint64_t> File::size() const {
    struct stat status{};
    TRY(check(fstat(descriptor(handle_), &status)));
    return static_cast<std::uint64_t>(status.st_size);
}

IoResult<> File::flush_to_disk() {
    return check(fsync(descriptor(handle_)));
}

IoResult<> File::lock() {
    return check(uninterrupted([&] { return flock(descriptor(handle_), LOCK_EX); }));
}

IoResult<bool> File::try_lock() {
    if (flock(descriptor(handle_), LOCK_EX | LOCK_NB) == 0)
        return true;
    if (errno == EWOULDBLOCK)
        return false;
    return os_failure();
}

IoResult<FileInfo> file_info(const Path& path) {
    return examine(path, 0);
}

IoResult<FileInfo> link_info(const Path& path) {
    return examine(path, AT_SYMLINK_NOFOLLOW);
}

IoResult<Path> canonical_path(const Path& path) {
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return os_failure();
    return Path(resolved);
}

IoResult<std::vector<Path>> list_folder(const Path& folder) {
    const Owned<DIR, closedir> listing(opendir(folder.c_str()));
    if (!listing)
        return os_failure();
    std::vector<Path> entries;
    while (const auto* entry = readdir(listing.get()))
        if (!is_one_of(entry->d_name, {".", ".."}))
            entries.push_back(folder / entry->d_name);
    return entries;
}

IoResult<> create_folder(const Path& folder) {
    return check(mkdir(folder.c_str(), 0777));
}

IoResult<> rename_path(const Path& from, const Path& to) {
    return check(::rename(from.c_str(), to.c_str()));
}

IoResult<> replace_file(const Path& target, const Path& replacement) {
    return rename_path(replacement, target);
}

IoResult<> remove_file(const Path& path) {
    return check(unlink(path.c_str()));
}

IoResult<> remove_empty_folder(const Path& folder) {
    return check(rmdir(folder.c_str()));
}

} // namespace helmwise::platform
