/*
 * Plays a scripted HTTP server, to which environment variables lead the program under test. One
 * thread accepts connections and gives each its own thread, where a Peer unwraps SOCKS, CONNECT
 * and TLS as the incoming bytes demand and reads one request. take_handler removes the first
 * expectation that matches, and send delivers its reply or the fault it asks for. The expectations
 * and the request log are shared between threads under mutex_. An unexpected request fails the
 * test, and so does an expectation still open at the end.
 */
#include "kit/server.h"

#include "base/cleanup.h"
#include "base/text.h"
#include "kit/certificates.h"
#include "platform/environment.h"

#include <openssl/ssl.h>

namespace helmwise::test {

/// A client's connection. Its first bytes tell which protocols it speaks.
class Server::Peer {
public:
    explicit Peer(platform::Connection connection) : connection_(std::move(connection)) {
        // Without a limit, a client that falls silent would hold up its thread, and with it the
        // server's destructor.
        connection_.set_timeout(30s);
    }

    // Works from the outermost layer inwards. After a CONNECT it calls itself, because the tunnel
    // may open with a TLS handshake; through_proxy_ stays set, so the inner request still tells
    // how it came.
    Result<Request> read_request() {
        // peek leaves the byte in place, so the same one can be tested for both protocols. Neither
        // value is a letter, so it cannot begin an HTTP method.
        if (TRY(peek()) == socks_version)
            TRY(greet_socks_client());
        if (TRY(peek()) == tls_handshake)
            TRY(start_tls());

        Request request{.over_tls = tls_ != nullptr, .through_proxy = through_proxy_};
        const auto head = TRY(take_until("\r\n\r\n"));
        const auto lines = split_lines(head);
        const auto words = split(lines.at(0), " ");
        request.method = words.at(0);
        request.target = words.at(1);
        EXPECT_EQ(words.at(2), "HTTP/1.1");
        // The request line is left out, as it may contain a colon too, for instance in "CONNECT
        // files.example:443 HTTP/1.1".
        for (const auto line : lines)
            if (const auto halves = split_once(line, ":"); halves && line != lines[0])
                request.headers[to_ascii_lower(halves->first)] += trim(halves->second);

        if (request.method == "CONNECT") {
            through_proxy_ = true;
            TRY(write("HTTP/1.1 200 OK\r\n\r\n"));
            return read_request();
        }
        request.body = TRY(take(std::stoul(request.header("content-length").value_or("0"))));
        return request;
    }

    Result<> write(std::string_view bytes) {
        if (!tls_)
            return connection_.write(bytes);
        // OpenSSL does not define SSL_write for zero bytes, so an empty body skips it.
        if (!bytes.empty() && SSL_write(tls_.get(), bytes.data(), static_cast<int>(bytes.size())) <= 0)
            return fail("the client is gone");
        return {};
    }

    // Tells a TLS client that the data ended on purpose, which matters most when no length was
    // declared.
    void say_goodbye() {
        if (tls_)
            SSL_shutdown(tls_.get());
    }

private:
    static constexpr char socks_version = 5;
    static constexpr char tls_handshake = 22;

    Result<> greet_socks_client() {
        using namespace std::string_view_literals;
        through_proxy_ = true;
        // Each round waits for a message, drops it unread and answers; the host the client names
        // is ignored. This relies on a message arriving in one piece and on the client awaiting
        // each answer. The sv literals keep the zero bytes, at which a plain C string would end.
        for (const auto answer : {"\5\0"sv, "\5\0\0\1\0\0\0\0\0\0"sv}) {
            TRY(peek());
            unread_.clear();
            TRY(write(answer));
        }
        return {};
    }

    Result<> start_tls() {
        tls_.reset(SSL_new(test_server_context()));
        SSL_set_fd(tls_.get(), static_cast<int>(connection_.native()));
        // The greeting has been read already, so it is fed in from memory; the socket takes over afterwards.
        BIO* const greeting = BIO_new(BIO_s_mem());
        BIO_write(greeting, unread_.data(), static_cast<int>(unread_.size()));
        unread_.clear();
        // Replaces only the reading side and hands over ownership of the memory; answers already
        // go to the socket.
        SSL_set0_rbio(tls_.get(), greeting);
        // This call takes in the buffered bytes and normally stops when they run out, so its
        // result is not checked. The next one resumes the same handshake from the socket.
        SSL_accept(tls_.get());
        SSL_set_rfd(tls_.get(), static_cast<int>(connection_.native()));
        if (SSL_accept(tls_.get()) != 1)
            return fail("the client refused the handshake");
        return {};
    }

    Result<> receive() {
        char buffer[16 * 1024];
        const auto size =
            tls_ ? SSL_read(tls_.get(), buffer, sizeof buffer) : std::ssize(TRY(connection_.read(buffer)));
        // Zero means the client closed the connection; SSL_read may also return a negative number.
        if (size <= 0)
            return fail("the client is gone");
        unread_.append(buffer, static_cast<std::size_t>(size));
        return {};
    }

    Result<char> peek() {
        if (unread_.empty())
            TRY(receive());
        return unread_.front();
    }

    Result<std::string> take(std::size_t size) {
        while (unread_.size() < size)
            TRY(receive());
        // With "abcdef" unread and a size of 2, "cdef" stays for the next reader and "ab" is
        // returned.
        return std::exchange(unread_, unread_.substr(size)).substr(0, size);
    }

    Result<std::string> take_until(std::string_view end) {
        // Searches the whole buffer after each read, so an end mark split between two reads is
        // still found.
        while (!unread_.contains(end))
            TRY(receive());
        return take(unread_.find(end) + end.size());
    }

    platform::Connection connection_;
    Owned<SSL, SSL_free> tls_;
    std::string unread_;
    bool through_proxy_ = false;
};

std::optional<std::string> Request::header(const std::string& lower_case_name) const {
    const auto found = headers.find(lower_case_name);
    return found == headers.end() ? std::nullopt : std::optional(found->second);
}

// Port 0 lets the system pick a free one, which address() then reports.
Server::Server() : listener_(must(platform::Listener::bind(0))) {
    // Set by Profile, so a Server can exist only within such a test. The Profile also restores the
    // two variables set below.
    const auto root_file = platform::environment_path("STAND_IN_PROFILE").value() / "root.pem";
    put_file(root_file, test_root_certificate());
    set_environment("TEST_CA_FILE", to_text(root_file));
    set_environment("TEST_CONNECT_TO", address());
    acceptor_ = std::thread(&Server::accept_connections, this);
}

Server::~Server() {
    // Ends the accept loop and releases stalled replies. The join also covers the connection
    // threads, so expected_ can be read afterwards without the lock.
    stopping_ = true;
    acceptor_.join();
    for (const auto& [request, handler] : expected_)
        ADD_FAILURE() << "The server waited in vain for " << request;
}

void Server::expect(std::string request, Reply reply) {
    expect_with(std::move(request), [reply = std::move(reply)](const Request&) { return reply; });
}

void Server::expect_with(std::string request, Handler handler) {
    const std::scoped_lock lock(mutex_);
    expected_.emplace_back(std::move(request), std::move(handler));
}

std::vector<Request> Server::requests() const {
    const std::scoped_lock lock(mutex_);
    return requests_;
}

std::string Server::address() const {
    return fmt::format("127.0.0.1:{}", listener_.port());
}

void Server::accept_connections() {
    // Destroying these joins them, so the acceptor does not finish before the connections have.
    std::vector<std::jthread> connections;
    // accept gives up after 10 ms so that stopping_ is looked at regularly.
    while (!stopping_)
        if (auto accepted = listener_.accept(10ms); accepted && *accepted)
            connections.emplace_back(
                [this, connection = std::move(**accepted)]() mutable { serve(std::move(connection)); });
}

void Server::serve(platform::Connection connection) {
    Peer peer(std::move(connection));
    if (const auto request = peer.read_request())
        send(peer, take_handler(*request)(*request));
}

Server::Handler Server::take_handler(const Request& request) {
    // A request for /setup.exe with the host files.example matches either "GET /setup.exe" or "GET
    // files.example/setup.exe".
    const auto by_target = fmt::format("{} {}", request.method, request.target);
    const auto by_host = fmt::format("{} {}{}", request.method, request.header("host").value_or(""), request.target);

    const std::scoped_lock lock(mutex_);
    requests_.push_back(request);
    const auto found =
        std::ranges::find_if(expected_, [&](const auto& each) { return is_one_of(each.first, {by_target, by_host}); });
    if (found == expected_.end()) {
        ADD_FAILURE() << "The server did not expect " << by_host;
        // The client still gets an answer, so it need not wait for its own timeout.
        return [](const Request&) { return Reply{.status = 500}; };
    }
    // Moved out before the erase destroys it. The caller runs it after the lock is released, so a
    // handler may take its time or add expectations itself.
    auto handler = std::move(found->second);
    expected_.erase(found);
    return handler;
}

void Server::send(Peer& peer, const Reply& reply) const {
    using enum Reply::Fault;
    // The declared length is that of the whole reply even if a fault cuts it short: a 10-byte body
    // repeated 3 times declares 30, while cut_body sends 5.
    auto head = fmt::format("HTTP/1.1 {} Scripted\r\nConnection: close\r\n", reply.status);
    if (reply.declares_length)
        head += fmt::format("Content-Length: {}\r\n", reply.body.size() * reply.repeat);
    for (const auto& [name, value] : reply.headers)
        head += fmt::format("{}: {}\r\n", name, value);
    head += "\r\n";

    if (reply.fault == none) {
        auto written = peer.write(head);
        for (std::size_t sent = 0; written && sent < reply.repeat; ++sent)
            written = peer.write(reply.body);
        peer.say_goodbye();
    }
    if (reply.fault == cut_body || reply.fault == stalled_body)
        std::ignore = peer.write(head + reply.body.substr(0, reply.body.size() / 2));
    // Keeps the connection open without sending more until the server stops, so that the client's
    // own timeout has to act.
    if (reply.fault == silence || reply.fault == stalled_body)
        wait_until([&] { return stopping_.load(); }, 10min, 10ms);
}

} // namespace helmwise::test
