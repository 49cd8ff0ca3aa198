#pragma once

#include "platform/handle.h"
#include "platform/io_error.h"

#include <cerrno>
#include <csignal>

namespace helmwise::platform {

/// Asks the process that shows the window to bring it forward.
inline constexpr int present_window_signal = SIGUSR2; // WebKit takes SIGUSR1 for its collector.

std::unexpected<IoError> os_failure(int code = errno);

/// For the calls that say -1 and leave the reason in errno.
inline IoResult<> check(long status) {
    if (status < 0)
        return os_failure();
    return {};
}

inline int descriptor(const Handle& handle) {
    return static_cast<int>(handle.get());
}

/// Repeats a call that a signal interrupted.
auto uninterrupted(auto call) {
    while (true)
        if (const auto status = call(); status >= 0 || errno != EINTR)
            return status;
}

} // namespace helmwise::platform
