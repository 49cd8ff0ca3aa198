#pragma once

#include "base/time.h"
#include "platform/handle.h"
#include "platform/io_error.h"

#include <cstdint>
#include <optional>
#include <span>

// TCP on 127.0.0.1 and nowhere else.
namespace helmwise::platform {

class Connection {
public:
    static IoResult<Connection> connect(std::uint16_t port);
    explicit Connection(SocketHandle socket) : socket_(std::move(socket)) {}

    /// For each later read and each later write.
    void set_timeout(Duration limit);
    /// What fits and has arrived, in the buffer; empty at the end.
    IoResult<std::string_view> read(std::span<char> buffer);
    IoResult<> write(std::string_view bytes);

    NativeHandle native() const { return socket_.get(); }

private:
    SocketHandle socket_;
};

class Listener {
public:
    /// Port 0 takes any free one. No other program can share the port.
    static IoResult<Listener> bind(std::uint16_t port);

    std::uint16_t port() const { return port_; }
    /// Nothing when nobody calls for that long.
    IoResult<std::optional<Connection>> accept(Duration limit);

private:
    Listener(SocketHandle socket, std::uint16_t port) : socket_(std::move(socket)), port_(port) {}

    SocketHandle socket_;
    std::uint16_t port_;
};

} // namespace helmwise::platform
