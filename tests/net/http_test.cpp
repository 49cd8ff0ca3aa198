/*
 * Exercises HttpClient over a scripted server: what goes on the wire, which redirects are followed
 * and with what method, body and token, how failures are told apart and which proxy is used.
 * Replies are scripted before the send that needs them, and the recorded requests are inspected
 * afterwards. Failure has two levels: send fails when there is no usable answer, read_body when
 * the answer breaks off or stalls later. The last test streams a body into a file and compares its
 * hash.
 */
#include "base/digest.h"
#include "kit/server.h"
#include "net/download.h"
#include "net/proxy.h"
#include "platform/random.h"

namespace helmwise::test {
namespace {

using enum Reply::Fault;
using Redirects = HttpOptions::Redirects;

// The default 307 keeps the method and body of a request; tests that want a POST turned into a GET
// pass 301, 302 or 303.
Reply redirect_to(std::string location, int status = 307) {
    return {.status = status, .headers = {{"Location", std::move(location)}}};
}

struct Http : Profile {
    Server server;

    // Makes a new client for each call, so no options carry over. A client that cannot be created
    // fails the test at once, while the result of sending is left to the caller. Being static, it
    // can be used from lambdas that capture nothing.
    static HttpResult<HttpResponse> send(HttpRequest request, HttpOptions options = {}) {
        return must(HttpClient::create(std::move(options))).send(std::move(request));
    }
};

// A 404 is still an answer, so send succeeds and only check_status objects, quoting the address
// without its query. The body is handed over as it came although the header claims gzip.
TEST_F(Http, SendsOnlyWhatItWasGivenAndDecodesNothing) {
    server.expect("POST a.example/x?y=1", {.status = 404, .body = "raw", .headers = {{"Content-Encoding", "gzip"}}});
    auto response = must(send({"POST", "https://a.example/x?y=1", {{"Content-Type", "a/b"}}, "token", "{}"}));
    EXPECT_EQ(error_of(response.check_status()), "https://a.example/x: HTTP status 404");
    EXPECT_EQ(must(response.read_body()), "raw");

    // The whole map is compared, so a header that the client adds by itself, such as a user agent,
    // fails the test.
    const std::map<std::string, std::string> headers{{"accept", "*/*"},
                                                     {"authorization", "Bearer token"},
                                                     {"content-length", "2"},
                                                     {"content-type", "a/b"},
                                                     {"host", "a.example"}};
    EXPECT_EQ(server.requests().at(0).headers, headers);
    EXPECT_EQ(server.requests().at(0).body, "{}");
}

TEST_F(Http, SendsNothingToAStrangerOrWithABadHeader) {
    EXPECT_FALSE(send({.url = "https://impostor.example/"}));
    EXPECT_FALSE(send({.url = "file:///etc/passwd"}));
    // The line break in the token would end the Authorization line and start a header of its own.
    // The request is refused, and the message ends with the name of the header, not its value.
    const auto injected = send({.url = "https://a.example/", .bearer_token = "secret\r\nX: y"});
    EXPECT_THAT(error_of(injected), EndsWith("invalid value of the header Authorization"));
    // Without this variable the test server's certificate is not trusted, neither with the default
    // roots nor with the system's added.
    set_variable("TEST_CA_FILE", std::nullopt);
    EXPECT_THAT(error_of(send({.url = "https://a.example/"})), HasSubstr("certificate problem"));
    EXPECT_THAT(error_of(send({.url = "https://a.example/"}, {.roots = HttpOptions::Roots::built_in_and_system})),
                HasSubstr("certificate problem"));
}

TEST_F(Http, AProxyWithoutAPortHasThatOfItsScheme) {
    const auto error_through = [](std::string_view proxy) {
        return error_of(send({.url = "https://a.example/"}, {.proxy = parse_proxy_address(proxy)}));
    };
    // The space after the number matters: "port 80 " does not match port 8080. Both connections
    // have to fail, so nothing may listen on these two ports of the machine.
    EXPECT_THAT(error_through("127.0.0.1:80"), HasSubstr("port 80 "));
    EXPECT_THAT(error_through("socks5h://127.0.0.1"), HasSubstr("port 1080 "));
}

TEST_F(Http, TheTokenStaysWithItsOrigin) {
    server.expect("POST a.example/1", redirect_to("/2"));
    server.expect("POST a.example/2", redirect_to("https://b.example/3", 302));
    server.expect("GET b.example/3", {.body = "there"});
    EXPECT_EQ(must(must(send({"POST", "https://a.example/1", {}, "token", "body"})).read_body()), "there");

    // Through the proxy, so that nothing but the scheme differs.
    server.expect("GET a.example/4", redirect_to("http://a.example/5"));
    server.expect("GET http://a.example/5", {});
    must(send({.url = "https://a.example/4", .bearer_token = "token"},
              {.proxy = parse_proxy_address(server.address())}));

    // In order of arrival: 0 and 1 are the POSTs to a.example, 2 is the GET on b.example, 3 and 4
    // are the pair sent through the proxy. The hop within a.example keeps token and body; 2 and 4
    // have changed origin and lose the token.
    const auto requests = server.requests();
    EXPECT_EQ(requests.at(1).header("authorization"), "Bearer token");
    EXPECT_EQ(requests.at(1).body, "body");
    EXPECT_EQ(requests.at(2).header("authorization"), std::nullopt);
    EXPECT_EQ(requests.at(4).header("authorization"), std::nullopt);
}

// The content type has to go with the body it described. The token stays, because the redirect
// remains within the origin.
TEST_F(Http, APostRedirectedBySeeOtherOrEarlierIsFetchedWithoutItsBody) {
    for (const int status : {301, 302, 303}) {
        server.expect("POST /1", redirect_to("/2", status));
        server.expect("GET /2", {});
        must(send({"POST", "https://a.example/1", {{"Content-Type", "a/b"}}, "token", "password"}));
        const auto fetched = server.requests().back();
        EXPECT_EQ(fetched.body, "") << status;
        EXPECT_EQ(fetched.header("content-type"), std::nullopt) << status;
        EXPECT_EQ(fetched.header("authorization"), "Bearer token") << status;
    }
}

TEST_F(Http, ASecretBodyNeverFollowsARedirectToAnotherOrigin) {
    struct Case {
        int status;
        std::string location;
        bool is_secret;
        /// What reaches the second address; nothing when the request fails.
        std::optional<std::string> forwarded;
    };
    // Another port is another origin, so 8443 is refused like b.example. A 303 may leave the
    // origin even with a secret body, because the GET that follows carries none.
    const Case cases[]{
        {307, "https://b.example/2", true, std::nullopt},
        {308, "https://a.example:8443/2", true, std::nullopt},
        {307, "/2", true, "POST a.example/2 password"},
        {303, "https://b.example/2", true, "GET b.example/2 "},
        {307, "https://b.example/2", false, "POST b.example/2 password"},
    };
    for (const auto& [status, location, is_secret, forwarded] : cases) {
        SCOPED_TRACE(fmt::format("{} {} {}", status, location, is_secret));
        server.expect("POST a.example/1", redirect_to(location, status));
        // Cuts the text at its last space: "POST a.example/2 password" scripts "POST a.example/2".
        // The GET case therefore ends in a space, which stands before an empty body.
        if (forwarded)
            server.expect(forwarded->substr(0, forwarded->rfind(' ')), {});
        auto sent =
            send({.method = "POST", .url = "https://a.example/1", .body = "password", .body_is_secret = is_secret});
        const auto last = server.requests().back();
        if (forwarded) {
            must(std::move(sent));
            EXPECT_EQ(fmt::format("{} {}{} {}", last.method, last.header("host").value_or(""), last.target, last.body),
                      *forwarded);
        } else {
            // The message names only the origin of the new address, and the last request seen must
            // still be the first one: nothing may have been sent on.
            EXPECT_EQ(error_of(sent), fmt::format("https://a.example/1: 服务器要求把请求内容转到另一个地址 {}，"
                                                  "其中可能含有密码或令牌，已停止发送",
                                                  Url::parse(location)->origin()));
            EXPECT_EQ(last.target, "/1");
        }
    }
}

TEST_F(Http, RedirectsHaveTheirLimits) {
    server.expect("GET /", redirect_to("/elsewhere"));
    // With redirects off, the 307 itself is the answer and not an error.
    EXPECT_EQ(must(send({.url = "https://a.example"}, {.redirects = Redirects::none})).status(), 307);
    server.expect("GET /", redirect_to("http://127.0.0.1:1/"));
    EXPECT_THAT(error_of(send({.url = "https://a.example"}, {.redirects = Redirects::https_only})),
                HasSubstr("not allowed"));
    // No option is set here: by default a POST is not led on to this plain http address, whether
    // the status would drop its body (302) or repeat it (307).
    for (const int status : {302, 307}) {
        server.expect("POST /", redirect_to("http://127.0.0.1:1/", status));
        EXPECT_THAT(error_of(send({.method = "POST", .url = "https://a.example", .body = "password"})),
                    HasSubstr("not allowed"));
    }
    // Eleven replies, one for the first request and one for each of ten more hops. All point back
    // to the same path, so only the limit can end the chain.
    for (int hop = 0; hop <= 10; ++hop)
        server.expect("GET /", redirect_to("/"));
    EXPECT_THAT(error_of(send({.url = "https://a.example"})), HasSubstr("too many redirects"));
}

// timed_out has to separate a connection that was closed from one that went quiet. With a faulty
// body send still succeeds, and the error appears in read_body.
TEST_F(Http, TellsNoAnswerFromAFailedBody) {
    const HttpRequest request{.url = "https://a.example/"};
    server.expect("GET /", {.fault = hang_up});
    EXPECT_FALSE(send(request).error().timed_out);
    server.expect("GET /", {.fault = silence});
    EXPECT_TRUE(send(request, {.total_limit = 2s}).error().timed_out);
    server.expect("GET /", {.body = "0123456789", .fault = cut_body});
    EXPECT_FALSE(must(send(request)).read_body().error().timed_out);
    server.expect("GET /", {.body = "0123456789", .fault = stalled_body});
    EXPECT_TRUE(must(send(request, {.read_limit = 2s})).read_body().error().timed_out);

    // Listens but never accepts. The system may complete the TCP connection by itself, so
    // connect_limit has to cover the TLS handshake too. This comes last because the variable leads
    // later requests away from the server.
    const auto deaf = must(platform::Listener::bind(0));
    set_variable("TEST_CONNECT_TO", fmt::format("127.0.0.1:{}", deaf.port()));
    EXPECT_TRUE(send(request, {.connect_limit = 100ms}).error().timed_out);
}

TEST_F(Http, GoesThroughTheProxyItShould) {
    const auto proxied = [&](HttpOptions options) {
        server.expect("GET /", {});
        must(send({.url = "https://www.a.example/"}, std::move(options)));
        return server.requests().back().through_proxy;
    };
    EXPECT_TRUE(proxied({.proxy = parse_proxy_address("socks5h://" + server.address())}));
    set_variable("HTTPS_PROXY", server.address());
    EXPECT_TRUE(proxied({}));
    EXPECT_FALSE(proxied({.default_proxy = HttpOptions::DefaultProxy::none}));
    set_variable("NO_PROXY", "other.example, .a.example");
    EXPECT_FALSE(proxied({}));
}

TEST(Proxy, ReadsInternetSettings) {
    const auto url = *Url::parse("https://api.corp.example/");
    // For an https address the entry "https=" wins, then "socks=", which is taken as SOCKS 4;
    // "http=" alone gives no proxy. In the last case "*.CORP.*" matches api.corp.example whatever
    // the case of its letters, while "<local>" in the first does not cover a name with dots.
    const std::pair<platform::InternetProxySettings, std::optional<std::string>> cases[] = {
        {{"proxy:8080", "<local>;*.other.example"}, "http://proxy:8080/"},
        {{"http=a:1;https=b:2;socks=c:3", ""}, "http://b:2/"},
        {{"http=a:1;socks=c:3", ""}, "socks4://c:3/"},
        {{"http=a:1", ""}, std::nullopt},
        {{"proxy:8080", "10.*; *.CORP.*"}, std::nullopt},
    };
    for (const auto& [settings, expected] : cases)
        EXPECT_EQ(proxy_from_internet_settings(settings, url), expected) << settings.servers;
}

TEST_F(Http, ADownloadIsHashedAsItArrives) {
    const auto body = must(platform::random_bytes(7'000'000));
    // Both runs write to the same path, so the good download has to replace whatever the broken
    // one left there. The three texts word failures to create, read and write.
    const auto download = [&](Reply::Fault fault) {
        server.expect("GET /", {.body = body, .fault = fault});
        auto response = must(send({.url = "https://a.example/"}));
        return download_to_file(response, temp / "file", {"创建：{}", "读取：{}", "写入：{}"}, [](std::uint64_t) {});
    };
    EXPECT_THAT(error_of(download(cut_body)), StartsWith("读取："));
    EXPECT_EQ(must(download(none)).sha256, sha256_hex(body));
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of random bytes.
    EXPECT_TRUE(content_of(temp / "file") == body);
}

} // namespace
} // namespace helmwise::test
