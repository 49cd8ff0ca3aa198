/*
 * Replaces the import pointers of the Windows file functions with wrappers that ask the waiting
 * injection before they act. Most either fail with a fitting last error or pass the call on. The
 * replace goes further and leaves the disk as a failed `ReplaceFileW` can, while `held_file` and
 * `pending_name` carry that state into later moves and opens.
 */
#include "faults/injection.h"
#include "platform/windows/win32.h"

#include <cstdlib>

// Windows is called through pointers in the import table, so it is those that the linker replaces.
#define REAL(name) __real___imp_##name
// `constinit` fills the pointer before any code runs, so calls made during start-up already find
// it. The body is variadic because a lambda may contain commas.
#define WRAP(name, ...)                                                                                                \
    extern "C" decltype(&name) REAL(name);                                                                             \
    extern "C" {                                                                                                       \
    constinit decltype(&name) __wrap___imp_##name = __VA_ARGS__;                                                       \
    }
// The generic lambda takes its parameters from the pointer type it is converted to, so one macro
// serves functions of different signatures.
#define FALLIBLE(name, operation, failed)                                                                              \
    WRAP(name, [](auto... arguments) { return fails(operation) ? failed : REAL(name)(arguments...); })

namespace helmwise::test {
namespace {

using enum Operation;

/// A replacement that cannot be moved, as when a virus scanner has it open.
std::wstring held_file;
/// A file deleted while somebody has it open, whose name nobody can take until they close it.
std::wstring pending_name;

bool is_pending(const wchar_t* path) {
    return Injection::waits(Fault::target_pending) && path == pending_name;
}

BOOL refuse(DWORD error) {
    SetLastError(error);
    return FALSE;
}

BOOL suffer(Fault fault, Operation operation) {
    if (fault == Fault::death)
        std::_Exit(exit_code_of_death);
    // The refusals alternate between the two errors, beginning with access denied, so that a retry
    // has to accept both. The count runs on from one injection to the next.
    if (static int refusals = 0; fault == Fault::scanner)
        return refuse(++refusals % 2 ? ERROR_ACCESS_DENIED : ERROR_SHARING_VIOLATION);
    return refuse(operation == needs_room ? ERROR_DISK_FULL : ERROR_IO_DEVICE);
}

// `suffer` returns `FALSE` whenever it returns, so this is true exactly when a fault befell the
// operation.
bool fails(Operation operation) {
    const auto fault = Injection::fault_for(operation);
    return fault && !suffer(*fault, operation);
}

} // namespace

FALLIBLE(CreateDirectoryW, needs_room, FALSE)
FALLIBLE(DeleteFileW, change, FALSE)
FALLIBLE(FindFirstFileW, look, INVALID_HANDLE_VALUE)
FALLIBLE(FindNextFileW, look, FALSE)
FALLIBLE(GetFileAttributesW, look, INVALID_FILE_ATTRIBUTES)
FALLIBLE(GetFileInformationByHandle, look, FALSE)
FALLIBLE(GetFileSizeEx, look, FALSE)
FALLIBLE(GetFinalPathNameByHandleW, look, 0)
FALLIBLE(LockFileEx, look, FALSE)
FALLIBLE(ReadFile, look, FALSE)
FALLIBLE(RemoveDirectoryW, change, FALSE)
FALLIBLE(SetFilePointerEx, look, FALSE)

WRAP(CreateFileW, [](const wchar_t* path, DWORD access, auto... rest) {
    if (is_pending(path)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Opening for writing or appending counts as a change, which a death can strike; other opens
    // are looks, which it passes over.
    const auto operation = access & (GENERIC_WRITE | FILE_APPEND_DATA) ? change : look;
    return fails(operation) ? INVALID_HANDLE_VALUE : REAL(CreateFileW)(path, access, rest...);
})

// No test cuts the power, so none needs to wait for the disk.
WRAP(FlushFileBuffers, [](HANDLE) -> BOOL { return !fails(needs_room); })

WRAP(WriteFile, [](HANDLE file, const void* bytes, DWORD size, DWORD* written, OVERLAPPED* overlapped) {
    const auto fault = Injection::fault_for(needs_room);
    // A struck write still puts half of the bytes in the file before `suffer` reports the error or
    // ends the process.
    const BOOL done = REAL(WriteFile)(file, bytes, fault ? size / 2 : size, written, overlapped);
    return fault ? suffer(*fault, needs_room) : done;
})

WRAP(MoveFileExW, [](const wchar_t* from, const wchar_t* to, DWORD how) {
    // Unlike the pending name, this one does not depend on a waiting fault: the file stays held
    // until another replacement takes its place here.
    if (from == held_file)
        return refuse(ERROR_SHARING_VIOLATION);
    if (is_pending(to))
        return refuse(ERROR_ACCESS_DENIED);
    // Asks the real function, so that finding out what is moved does not count as an operation.
    // Only a folder can meet the `scanner` fault.
    const DWORD attributes = REAL(GetFileAttributesW)(from);
    const bool is_folder = attributes != INVALID_FILE_ATTRIBUTES && attributes & FILE_ATTRIBUTE_DIRECTORY;
    return fails(is_folder ? move_folder : change) ? FALSE : REAL(MoveFileExW)(from, to, how);
})

WRAP(ReplaceFileW, [](const wchar_t* target, const wchar_t* replacement, auto... rest) {
    const auto fault = Injection::fault_for(replace);
    if (fault == Fault::target_deleted) {
        // This deletion cannot be struck in turn, since `target_deleted` befalls nothing but a
        // replace. The replacement stays where it was, for the caller to move into place.
        DeleteFileW(target);
        return refuse(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    }
    if (fault == Fault::target_pending) {
        DeleteFileW(target);
        // Set only after the deletion, and from then on creating the target or moving a file to
        // its name is refused.
        pending_name = target;
        return refuse(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    }
    if (fault == Fault::target_displaced) {
        // A target `a` ends up as `a~RF1.TMP`, so its old content still exists under a name that
        // the caller did not choose. With the replacement held as well, the caller cannot simply
        // move that into place.
        MoveFileW(target, (target + std::wstring(L"~RF1.TMP")).c_str());
        held_file = replacement;
        return refuse(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
    }
    // The remaining faults leave both files untouched: the replace is refused, or the process ends
    // before it.
    return fault ? suffer(*fault, replace) : REAL(ReplaceFileW)(target, replacement, rest...);
})

} // namespace helmwise::test
