#include "platform/files.h"

#include "base/cleanup.h"
#include "platform/windows/win32.h"

#include <algorithm>

namespace helmwise::platform {
namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::size_t largest_transfer = 1 << 30;

/// The path made absolute and, when it nears MAX_PATH, given the prefix that lifts that limit.
std::wstring system_path(const Path& path) {
    std::wstring full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    if (full.empty())
        return path.native();
    full.resize(GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    constexpr std::size_t longest_folder = MAX_PATH - 12;
    if (full.size() < longest_folder || full.starts_with(LR"(\\?\)"))
        return full;
    return full.starts_with(LR"(\\)") ? LR"(\\?\UNC)" + full.substr(1) : LR"(\\?\)" + full;
}

IoResult<Handle> open_handle(const Path& path, DWORD access, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    const auto name = system_path(path);
    return owned(CreateFileW(name.c_str(), access, share_all, nullptr, disposition, flags, nullptr));
}

std::uint64_t from_halves(DWORD high, DWORD low) {
    return std::uint64_t{high} << 32 | low;
}

std::uint64_t to_unix_seconds(FILETIME time) {
    constexpr std::uint64_t seconds_before_1970 = 11'644'473'600;
    const auto seconds = from_halves(time.dwHighDateTime, time.dwLowDateTime) / 10'000'000;
    return std::max(seconds, seconds_before_1970) - seconds_before_1970;
}

/// Symbolic links and junctions; other reparse points, such as cloud placeholders, are ordinary files.
bool is_link(const Handle& handle) {
    FILE_ATTRIBUTE_TAG_INFO info{};
    return GetFileInformationByHandleEx(raw(handle), FileAttributeTagInfo, &info, sizeof info) &&
           (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(info.ReparseTag);
}

IoResult<FileInfo> examine(const Path& path, DWORD flags) {
    const auto handle = TRY(open_handle(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags));
    BY_HANDLE_FILE_INFORMATION info;
    TRY(check(GetFileInformationByHandle(raw(handle), &info)));
    const auto type = (flags & FILE_FLAG_OPEN_REPARSE_POINT) && is_link(handle) ? FileType::link
                      : info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY        ? FileType::folder
                                                                                : FileType::file;
    return FileInfo{type, from_halves(info.nFileSizeHigh, info.nFileSizeLow), to_unix_seconds(info.ftLastWriteTime)};
}

BOOL lock_whole_file(const Handle& handle, DWORD flags) {
    OVERLAPPED from_start{};
    return LockFileEx(raw(handle), LOCKFILE_EXCLUSIVE_LOCK | flags, 0, MAXDWORD, MAXDWORD, &from_start);
}

/// Windows refuses to remove what is marked read-only.
IoResult<> remove_entry(const Path& path) {
    const auto name = system_path(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    TRY(check(attributes != INVALID_FILE_ATTRIBUTES));
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return check(attributes & FILE_ATTRIBUTE_DIRECTORY ? RemoveDirectoryW(name.c_str()) : DeleteFileW(name.c_str()));
}

} // namespace

IoResult<File> File::open(const Path& path, Mode mode) {
    const auto with = [&](DWORD access, DWORD disposition) -> IoResult<File> {
        return File(TRY(open_handle(path, access, disposition)));
    };
    switch (mode) {
    case Mode::read: return with(GENERIC_READ, OPEN_EXISTING);
    case Mode::create: return with(GENERIC_WRITE, CREATE_ALWAYS);
    case Mode::create_new: return with(GENERIC_WRITE, CREATE_NEW); // The profile's inherited rights keep it private.
    case Mode::append: return with(FILE_GENERIC_WRITE & ~FILE_WRITE_DATA, OPEN_ALWAYS);
    case Mode::lock: return with(GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    }
    std::unreachable();
}

IoResult<std::string_view> File::read(std::span<char> buffer) {
    DWORD size = 0;
    const auto wanted = static_cast<DWORD>(std::min(buffer.size(), largest_transfer));
    TRY(check(ReadFile(raw(handle_), buffer.data(), wanted, &size, nullptr) || GetLastError() == ERROR_BROKEN_PIPE));
    return std::string_view(buffer.data(), size);
}

IoResult<> File::write(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD size = 0;
        const auto wanted = static_cast<DWORD>(std::min(bytes.size(), largest_transfer));
        TRY(check(WriteFile(raw(handle_), bytes.data(), wanted, &size, nullptr)));
        bytes.remove_prefix(size);
    }
    return {};
}

IoResult<> File::seek(std::uint64_t offset) {
    return check(SetFilePointerEx(raw(handle_), {.QuadPart = static_cast<LONGLONG>(offset)}, nullptr, FILE_BEGIN));
}

IoResult<std::uint64_t> File::size() const {
    LARGE_INTEGER size;
    TRY(check(GetFileSizeEx(raw(handle_), &size)));
    return static_cast<std::uint64_t>(size.QuadPart);
}

IoResult<> File::flush_to_disk() {
    return check(FlushFileBuffers(raw(handle_)));
}

IoResult<> File::lock() {
    return check(lock_whole_file(handle_, 0));
}

IoResult<bool> File::try_lock() {
    if (lock_whole_file(handle_, LOCKFILE_FAIL_IMMEDIATELY))
        return true;
    if (GetLastError() == ERROR_LOCK_VIOLATION)
        return false;
    return os_failure();
}

IoResult<FileInfo> file_info(const Path& path) {
    return examine(path, 0);
}

IoResult<FileInfo> link_info(const Path& path) {
    return examine(path, FILE_FLAG_OPEN_REPARSE_POINT);
}

IoResult<Path> canonical_path(const Path& path) {
    const auto handle = TRY(open_handle(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
    constexpr DWORD longest_path = 32'768;
    std::wstring resolved(longest_path, L'\0');
    resolved.resize(GetFinalPathNameByHandleW(raw(handle), resolved.data(), longest_path, FILE_NAME_NORMALIZED));
    TRY(check(!resolved.empty()));
    return Path(resolved);
}

IoResult<std::vector<Path>> list_folder(const Path& folder) {
    const auto pattern = system_path(folder / "*");
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    TRY(check(search != INVALID_HANDLE_VALUE));
    const Cleanup close([&] { FindClose(search); });

    std::vector<Path> entries;
    do {
        if (const std::wstring_view name = entry.cFileName; name != L"." && name != L"..")
            entries.push_back(folder / name);
    } while (FindNextFileW(search, &entry));
    TRY(check(GetLastError() == ERROR_NO_MORE_FILES));
    return entries;
}

IoResult<> create_folder(const Path& folder) {
    return check(CreateDirectoryW(system_path(folder).c_str(), nullptr));
}

IoResult<> rename_path(const Path& from, const Path& to) {
    return check(MoveFileExW(system_path(from).c_str(), system_path(to).c_str(), MOVEFILE_REPLACE_EXISTING));
}

IoResult<> replace_file(const Path& target, const Path& replacement) {
    return check(
        ReplaceFileW(system_path(target).c_str(), system_path(replacement).c_str(), nullptr, 0, nullptr, nullptr));
}

IoResult<> remove_file(const Path& path) {
    // A link to a folder counts as a file, a real folder does not.
    if (TRY(link_info(path)).type == FileType::folder)
        return os_failure(ERROR_ACCESS_DENIED);
    return remove_entry(path);
}

IoResult<> remove_empty_folder(const Path& folder) {
    if (TRY(link_info(folder)).type != FileType::folder)
        return os_failure(ERROR_DIRECTORY);
    return remove_entry(folder);
}

} // namespace helmwise::platform
