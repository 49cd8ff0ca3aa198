#pragma once

#include "kit/profile.h"
#include "platform/socket.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace helmwise::test {

struct Request {
    std::string method;
    /// The path with its query.
    std::string target;
    /// By lower-case name.
    std::map<std::string, std::string> headers;
    std::string body;
    bool over_tls = false;
    /// Whether the client took the server for its proxy.
    bool through_proxy = false;

    std::optional<std::string> header(const std::string& lower_case_name) const;
};

struct Reply {
    enum class Fault {
        none,
        hang_up,      ///< Closes the connection without a word.
        silence,      ///< Never answers.
        cut_body,     ///< Closes the connection in the middle of the body.
        stalled_body, ///< Falls silent in the middle of the body.
    };

    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    Fault fault = Fault::none;
    bool declares_length = true;
    /// How often the body is sent, for one too large to hold.
    std::size_t repeat = 1;
};

/// A scripted server on loopback. While it lives, every https connection of the program and its children comes here,
/// whatever the host. It also speaks plain HTTP, and plays an HTTP or SOCKS5 proxy in front of itself.
/// An unexpected request fails the test, and so does an expected one that never comes.
class Server {
public:
    using Handler = std::function<Reply(const Request&)>;

    Server();
    ~Server();

    /// One request, named "METHOD /target" or "METHOD host/target". Different ones may come in any order.
    void expect(std::string request, Reply reply);
    /// The handler runs on the connection's own thread and may block.
    void expect_with(std::string request, Handler handler);

    /// In the order of their arrival.
    std::vector<Request> requests() const;
    /// "127.0.0.1:port"
    std::string address() const;

private:
    class Peer;

    void accept_connections();
    void serve(platform::Connection connection);
    Handler take_handler(const Request& request);
    void send(Peer& peer, const Reply& reply) const;

    platform::Listener listener_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, Handler>> expected_;
    std::vector<Request> requests_;
    std::atomic<bool> stopping_ = false;
    std::thread acceptor_;
};

} // namespace helmwise::test
