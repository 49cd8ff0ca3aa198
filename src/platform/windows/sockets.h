#pragma once

#include "base/time.h"
#include "platform/windows/win32.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace helmwise::platform {

using Socket = SOCKET;

inline constexpr int send_flags = 0;
/// Without it another program could bind the same port and take our callers.
inline constexpr int sole_listener_option = SO_EXCLUSIVEADDRUSE;

inline Socket new_socket() {
    static WSADATA winsock;
    [[maybe_unused]] static const int started = WSAStartup(MAKEWORD(2, 2), &winsock);
    return WSASocketW(AF_INET, SOCK_STREAM, 0, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

inline Socket accept_socket(Socket listener) {
    return accept(listener, nullptr, nullptr);
}

inline void release_socket(Socket socket) {
    closesocket(socket);
}

inline int poll_socket(pollfd& request, Duration limit) {
    return WSAPoll(&request, 1, static_cast<int>(limit.count()));
}

inline DWORD timeout_option(Duration limit) {
    return static_cast<DWORD>(limit.count());
}

inline std::unexpected<IoError> socket_failure() {
    return os_failure(WSAGetLastError());
}

} // namespace helmwise::platform
