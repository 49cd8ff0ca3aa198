#include "platform/socket.h"

// Berkeley sockets are the same on both systems but for the few things in these headers.
#ifdef _WIN32
#include "platform/windows/sockets.h"
#else
#include "platform/linux/sockets.h"
#endif

namespace helmwise::platform {
namespace {

struct LoopbackAddress : sockaddr_in {
    explicit LoopbackAddress(std::uint16_t port) : sockaddr_in{} {
        sin_family = AF_INET;
        sin_port = htons(port);
        sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }

    sockaddr* generic() { return reinterpret_cast<sockaddr*>(this); }
};

Socket raw(const SocketHandle& socket) {
    return static_cast<Socket>(socket.get());
}

IoResult<SocketHandle> owned(Socket socket) {
    SocketHandle handle(static_cast<NativeHandle>(socket));
    if (!handle)
        return socket_failure();
    return handle;
}

template <class T>
void set_option(const SocketHandle& socket, int option, const T& value) {
    setsockopt(raw(socket), SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace

void close_socket(NativeHandle socket) {
    release_socket(static_cast<Socket>(socket));
}

IoResult<Connection> Connection::connect(std::uint16_t port) {
    auto socket = TRY(owned(new_socket()));
    LoopbackAddress address(port);
    if (::connect(raw(socket), address.generic(), sizeof address) != 0)
        return socket_failure();
    return Connection(std::move(socket));
}

void Connection::set_timeout(Duration limit) {
    set_option(socket_, SO_RCVTIMEO, timeout_option(limit));
    set_option(socket_, SO_SNDTIMEO, timeout_option(limit));
}

IoResult<std::string_view> Connection::read(std::span<char> buffer) {
    const auto size = recv(raw(socket_), buffer.data(), buffer.size(), 0);
    if (size < 0)
        return socket_failure();
    return std::string_view(buffer.data(), static_cast<std::size_t>(size));
}

IoResult<> Connection::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto size = send(raw(socket_), bytes.data(), bytes.size(), send_flags);
        if (size < 0)
            return socket_failure();
        bytes.remove_prefix(static_cast<std::size_t>(size));
    }
    return {};
}

IoResult<Listener> Listener::bind(std::uint16_t port) {
    auto socket = TRY(owned(new_socket()));
    set_option(socket, sole_listener_option, 1);
    LoopbackAddress address(port);
    socklen_t size = sizeof address;
    if (::bind(raw(socket), address.generic(), size) != 0 || listen(raw(socket), SOMAXCONN) != 0 ||
        getsockname(raw(socket), address.generic(), &size) != 0)
        return socket_failure();
    return Listener(std::move(socket), ntohs(address.sin_port));
}

IoResult<std::optional<Connection>> Listener::accept(Duration limit) {
    pollfd request{.fd = raw(socket_), .events = POLLIN};
    const int ready = poll_socket(request, limit);
    if (ready < 0)
        return socket_failure();
    if (ready == 0)
        return std::nullopt;
    return Connection(TRY(owned(accept_socket(raw(socket_)))));
}

} // namespace helmwise::platform
