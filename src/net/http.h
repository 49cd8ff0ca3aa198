#pragma once

#include "base/result.h"
#include "base/time.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// HTTP/1.1 without a User-Agent, cookies, decompression or retries. Each of the three steps has failures of its own:
//
//     const auto client = TRY(explain(HttpClient::create({.total_limit = 20s}), "初始化连接失败：{}"));
//     auto response = TRY(explain(client.send({.url = url}), "连接失败：{}"));
//     const auto body = TRY(explain(response.read_body(), "读取响应失败：{}"));
//
// No error quotes a header, a body, or a URL's query or credentials.
namespace helmwise {

struct HttpOptions {
    enum class Redirects { follow, https_only, none };
    /// Never the system's store alone: Windows fetches most roots only when its own chain engine asks for them.
    enum class Roots { built_in, built_in_and_system };
    /// What applies when there is no `proxy`.
    enum class DefaultProxy { system, none };

    /// From the start of `send` to the end of the body, redirects included.
    std::optional<Duration> total_limit;
    std::optional<Duration> connect_limit;
    /// The longest silence: before the answer begins, and between pieces of the body.
    std::optional<Duration> read_limit;
    /// At most ten in a row.
    Redirects redirects = Redirects::follow;
    Roots roots = Roots::built_in;
    /// For every request; a result of `parse_proxy_address`.
    std::optional<std::string> proxy;
    DefaultProxy default_proxy = DefaultProxy::system;
};

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<HttpHeader> headers;
    /// Does not follow a redirect to another origin.
    std::optional<std::string> bearer_token;
    /// With one, a request that begins on https follows no redirect to plain http.
    std::optional<std::string> body;
    /// The body may hold a password or a token: a redirect that would take it to another origin fails instead.
    bool body_is_secret = false;
};

struct HttpError : Failure {
    bool timed_out = false;
};

template <class T>
using HttpResult = Result<T, HttpError>;

/// An answer whose head has arrived. Dropping it closes the connection.
class HttpResponse {
public:
    HttpResponse(HttpResponse&&) noexcept;
    ~HttpResponse();

    int status() const;
    bool is_success() const { return status() >= 200 && status() <= 299; }
    /// Fails for 400 to 599, naming the status and the address.
    Result<> check_status() const;
    std::optional<std::string> header(std::string_view name) const;
    std::optional<std::uint64_t> content_length() const;

    /// The next piece of the body, good until the next call; empty at the end. A body cut short is an error.
    HttpResult<std::string_view> read_chunk();
    HttpResult<std::string> read_body();

private:
    friend class HttpClient;
    class Transfer;
    explicit HttpResponse(std::unique_ptr<Transfer> transfer);

    std::unique_ptr<Transfer> transfer_;
};

class HttpClient {
public:
    static Result<HttpClient> create(HttpOptions options);

    /// Fails when there is no answer. Any status is an answer.
    HttpResult<HttpResponse> send(HttpRequest request) const;

private:
    HttpClient(HttpOptions options, std::string roots) : options_(std::move(options)), roots_(std::move(roots)) {}

    HttpOptions options_;
    /// The built-in ones, as PEM.
    std::string roots_;
};

} // namespace helmwise
