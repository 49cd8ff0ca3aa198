/*
 * Stands between the program and the C library: the linker sends calls of a function to `__wrap_`
 * and leaves the original at `__real_`. Each wrapper classes its call as an `Operation`, asks the
 * injection waiting on the thread, and either fails with a fitting `errno` or passes the call on.
 */
#include "faults/injection.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace helmwise::test {
namespace {

using enum Operation;

void suffer(Fault fault, Operation operation) {
    if (fault == Fault::death)
        std::_Exit(exit_code_of_death);
    // The error has to suit the call, since callers may tell a refusal worth another try from a
    // full disk. A plain `failure` of an operation that needs room also reads as `ENOSPC`.
    errno = fault == Fault::scanner ? EACCES : operation == needs_room ? ENOSPC : EIO;
}

bool fails(Operation operation) {
    const auto fault = Injection::fault_for(operation);
    if (fault)
        suffer(*fault, operation);
    return fault.has_value();
}

/// A file deleted while somebody has it open, whose name nobody can take until they close it, as on Windows.
std::string pending_name;

// Compares the text of the path, so another spelling of the same file does not match. The name is
// never cleared but counts only while such a fault waits, hence a later injection needs a name of
// its own.
bool is_pending(const char* path) {
    return Injection::waits(Fault::target_pending) && path == pending_name;
}

// `stat` is not wrapped, so this question is neither counted nor struck. A path that cannot be
// examined passes for a plain change.
Operation moving(const char* path) {
    struct stat status{};
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode) ? move_folder : change;
}

} // namespace

// `operation` and `failed` are placed in the wrapper's body. `failed` must be the value by which
// that function reports an error, such as `nullptr` for `opendir`.
#define FALLIBLE(Returned, name, parameters, arguments, operation, failed)                                             \
    extern "C" Returned __real_##name parameters;                                                                      \
    extern "C" Returned __wrap_##name parameters {                                                                     \
        return fails(operation) ? failed : __real_##name arguments;                                                    \
    }

FALLIBLE(int, flock, (int file, int how), (file, how), look, -1)
FALLIBLE(int, fstat, (int file, struct stat* status), (file, status), look, -1)
FALLIBLE(int, fstatat, (int at, const char* path, struct stat* status, int how), (at, path, status, how), look, -1)
FALLIBLE(off_t, lseek, (int file, off_t offset, int from), (file, offset, from), look, -1)
FALLIBLE(int, mkdir, (const char* path, mode_t rights), (path, rights), needs_room, -1)
FALLIBLE(DIR*, opendir, (const char* path), (path), look, nullptr)
FALLIBLE(ssize_t, read, (int file, void* bytes, size_t size), (file, bytes, size), look, -1)
FALLIBLE(char*, realpath, (const char* path, char* resolved), (path, resolved), look, nullptr)
FALLIBLE(int, rmdir, (const char* path), (path), change, -1)
FALLIBLE(int, unlink, (const char* path), (path), change, -1)

extern "C" int __real_open(const char* path, int how, mode_t rights);
extern "C" int __wrap_open(const char* path, int how, mode_t rights) {
    // Comes before the count, so that a refusal due to the pending name uses up no operation.
    if (is_pending(path)) {
        errno = EACCES;
        return -1;
    }
    return fails(how & O_CREAT ? change : look) ? -1 : __real_open(path, how, rights);
}

/// A rename onto a file is the replace of Windows, and may fail as that does.
extern "C" int __real_rename(const char* from, const char* to);
extern "C" int __wrap_rename(const char* from, const char* to) {
    if (is_pending(to)) {
        errno = EACCES;
        return -1;
    }
    // The conditions stand in this order so that `fault_for` counts only renames onto an existing
    // regular file, and only for the pending faults. Under other faults the rename is counted
    // once, further down.
    if (struct stat status{}; Injection::waits(Fault::target_pending) && stat(to, &status) == 0 &&
                              S_ISREG(status.st_mode) && Injection::fault_for(replace)) {
        // The real function, because the deletion belongs to the fault and must not be counted.
        // From here on, opening this path or renaming to it fails.
        __real_unlink(to);
        pending_name = to;
        errno = EIO;
        return -1;
    }
    return fails(moving(from)) ? -1 : __real_rename(from, to);
}

/// No test cuts the power, so none needs to wait for the disk.
extern "C" int __wrap_fsync(int) {
    // Still counts as needing room, so a full disk shows at the flush even when an empty file was
    // written.
    return fails(needs_room) ? -1 : 0;
}

extern "C" ssize_t __real_write(int file, const void* bytes, size_t size);
extern "C" ssize_t __wrap_write(int file, const void* bytes, size_t size) {
    const auto fault = Injection::fault_for(needs_room);
    if (!fault)
        return __real_write(file, bytes, size);
    // Half the bytes reach the file first, 5 of 11 for instance, so that a torn file is left. This
    // has to precede `suffer`, which does not return from a death.
    __real_write(file, bytes, size / 2);
    suffer(*fault, needs_room);
    return -1;
}

} // namespace helmwise::test
