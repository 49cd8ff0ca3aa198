#include "platform/linux/posix.h"

#include <unistd.h>

#include <system_error>

namespace helmwise::platform {
namespace {

IoError::Kind kind_of(int code) {
    using enum IoError::Kind;
    switch (code) {
    case ENOENT:
    case ENOTDIR: return not_found;
    case EEXIST: return already_exists;
    case EACCES:
    case EPERM: return access_denied;
    case EADDRINUSE: return address_in_use;
    case EAGAIN:
    case ETIMEDOUT: return timed_out;
    default: return other;
    }
}

} // namespace

std::unexpected<IoError> os_failure(int code) {
    return io_failure(fmt::format("{} (os error {})", std::generic_category().message(code), code), kind_of(code));
}

void close_handle(NativeHandle handle) {
    close(static_cast<int>(handle));
}

} // namespace helmwise::platform
