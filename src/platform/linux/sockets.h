#pragma once

#include "base/time.h"
#include "platform/linux/posix.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace helmwise::platform {

using Socket = int;

inline constexpr int send_flags = MSG_NOSIGNAL;
/// Here this only lets a listener follow connections that are still winding down.
inline constexpr int sole_listener_option = SO_REUSEADDR;

inline Socket new_socket() {
    return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

inline Socket accept_socket(Socket listener) {
    return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

inline void release_socket(Socket socket) {
    close(socket);
}

inline int poll_socket(pollfd& request, Duration limit) {
    return uninterrupted([&] { return poll(&request, 1, static_cast<int>(limit.count())); });
}

inline timeval timeout_option(Duration limit) {
    return {.tv_sec = limit.count() / 1000, .tv_usec = limit.count() % 1000 * 1000};
}

inline std::unexpected<IoError> socket_failure() {
    return os_failure();
}

} // namespace helmwise::platform
