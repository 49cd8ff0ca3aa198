#include "base/digest.h"
#include "base/text.h"
#include "codex_accounts/commands.h"
#include "codex_accounts/sign_ins.h"
#include "codex_oauth/callback_listener.h"
#include "codex_oauth/commands.h"
#include "codex_oauth/form.h"
#include "kit/calls.h"
#include "kit/server.h"
#include "kit/stand_in.h"
#include "net/http.h"

namespace helmwise::test {
namespace {

using platform::Connection;
using platform::Listener;

const std::string token_endpoint = "POST auth.openai.com/oauth/token";

/// The request waits in the listener's backlog until it is served.
Connection call(std::uint16_t port, std::string_view request) {
    auto connection = must(Connection::connect(port));
    connection.set_timeout(20s);
    must(connection.write(request));
    return connection;
}

Connection visit(std::uint16_t port, std::string_view target) {
    return call(port, fmt::format("GET {} HTTP/1.1\r\nHost: localhost\r\n\r\n", target));
}

std::string answer_on(Connection& connection) {
    std::string answer;
    char buffer[1024];
    for (std::string_view chunk; !(chunk = connection.read(buffer).value_or("")).empty();)
        answer += chunk;
    return answer;
}

std::string grant(std::string_view id_token, const Json& refresh_token = "refresh-a") {
    return Json(Json::Object{{"id_token", id_token}, {"access_token", "access-a"}, {"refresh_token", refresh_token}})
        .compact();
}

struct OAuthLogin : SignIns {
    Server server;
    StandIn browser = StandIn::browser(tools);
    Commands commands{[](CommandTable& table) {
        register_codex_accounts_commands(table);
        register_codex_oauth_commands(table);
    }};
    std::size_t logins = 0;

    /// Of the login that has just been started.
    std::string authorize_url() { return browser.wait_for_starts(++logins).back().arguments.at(0); }

    static std::string value_in(std::string_view form, const std::string& name) {
        return decode_form_pairs(form).at(name);
    }
};

TEST_F(OAuthLogin, LeadsFromTheBrowserToASignedInCodex) {
    put_file(env_file, fmt::format("HTTPS_PROXY=\"http://{}\"\n", server.address()));
    const auto login = commands.start("start_codex_oauth_login");
    const auto url = authorize_url();
    const auto challenge = value_in(url, "code_challenge");
    const auto state = value_in(url, "state");
    const auto client = settings::codex_oauth_client_id();
    const auto* redirect = "http%3A%2F%2Flocalhost%3A1455%2Fauth%2Fcallback";
    EXPECT_EQ(url,
              fmt::format("https://auth.openai.com/oauth/authorize?response_type=code&client_id={}&redirect_uri={}"
                          "&code_challenge={}&code_challenge_method=S256&state={}"
                          "&scope=openid+profile+email+offline_access+api.connectors.read+api.connectors.invoke"
                          "&id_token_add_organizations=true&codex_cli_simplified_flow=true&originator=codex_cli_rs",
                          client, redirect, challenge, state));
    EXPECT_EQ(state.size(), 43U);
    EXPECT_THAT(login.progress(), ElementsAre(Json(Json::Object{{"authorizeUrl", url}})));

    server.expect_with(token_endpoint, [&](const Request& request) {
        const auto verifier = value_in(request.body, "code_verifier");
        EXPECT_EQ(verifier.size(), 86U);
        EXPECT_EQ(to_base64url(sha256(verifier)), challenge);
        EXPECT_EQ(request.body, fmt::format("grant_type=authorization_code&client_id={}&code=a+b%2B%7E%C3%A9"
                                            "&redirect_uri={}&code_verifier={}",
                                            client, redirect, verifier));
        EXPECT_EQ(request.header("content-type"), "application/x-www-form-urlencoded");
        EXPECT_TRUE(request.through_proxy);
        EXPECT_TRUE(Listener::bind(1455));
        return Reply{.body = grant(id_token_of("a"))};
    });
    auto tab = visit(1455, "/auth/callback?code=a+b%2b~%C3%A9&state=" + state);
    EXPECT_THAT(answer_on(tab), HasSubstr("<title>已收到登录信息</title>"));

    const auto added = must(login.answer());
    EXPECT_EQ(added["added"], true);
    EXPECT_EQ(added["active"], false);
    EXPECT_EQ(content_of(auth_file), "(missing)");
    EXPECT_EQ(must(commands.call("list_codex_accounts")), Json(Json::Array{added["account"]}));

    const auto activation = must(commands.call("activate_codex_account", account_argument("a")));
    EXPECT_EQ(activation["switch"]["backedUp"], false);
    EXPECT_EQ(must(read_codex_auth_file(auth_file))->tokens, login_of("a").tokens);
    EXPECT_TRUE(codex_uses_official_login());
    EXPECT_THAT(added.compact() + activation.compact(), Not(HasSubstr("access-a")));
}

TEST_F(OAuthLogin, AnUnusableGrantStoresNothing) {
    const std::pair<std::string, std::string> cases[] = {
        {grant(id_token_of("a"), nullptr), "登录服务返回的内容无法识别，请稍后重试。"},
        {grant(id_token_of("a"), " "), "登录服务没有返回完整令牌，请重新登录。"},
        {grant("h.e30.s"), "登录成功了，但令牌里没有账号标识，无法把这个账号存进账号库。"},
    };
    for (const auto& [body, message] : cases) {
        server.expect(token_endpoint, {.body = body});
        const auto login = commands.start("start_codex_oauth_login");
        const auto state = value_in(authorize_url(), "state");
        const auto tab = visit(1455, "/auth/callback?code=c&state=" + state);
        EXPECT_EQ(error_of(login.answer()), message);
    }
    EXPECT_EQ(content_of(store_file), "(missing)");
}

TEST_F(OAuthLogin, TwoAttemptsHaveAPortAndAStateEach) {
    const auto first = commands.start("start_codex_oauth_login");
    const auto first_state = value_in(authorize_url(), "state");
    const auto second = commands.start("start_codex_oauth_login");
    EXPECT_EQ(value_in(authorize_url(), "redirect_uri"), "http://localhost:1457/auth/callback");
    EXPECT_THAT(error_of(commands.call("start_codex_oauth_login")),
                StartsWith("登录回调端口起不来：127.0.0.1:1457 被占用（"));

    const auto stray = visit(1457, "/auth/callback?code=c&state=" + first_state);
    EXPECT_THAT(error_of(second.answer()), StartsWith("登录回调的校验码对不上，"));
    const auto cancel = visit(1455, "/cancel");
    EXPECT_EQ(error_of(first.answer()), "已取消登录。");
}

TEST(CallbackListener, EndsTheWaitWithWhatTheCallbackSays) {
    const struct {
        std::string target, message, page;
    } cases[] = {
        {"/auth/callback?code=c&state=s&state=x", "登录回调的校验码对不上，", "校验码对不上"},
        {"/auth/callback?error=access_denied", "登录回调的校验码对不上，", "校验码对不上"},
        {"/auth/callback?code=c&error&state=s", "授权未通过：", "\"></p>"},
        {"/auth/callback?error=no&error_description=%3Cb%3E%26%22'%FF&state=s", "授权未通过：no：<b>&\"'\uFFFD",
         ">no：&lt;b&gt;&amp;&quot;&#39;\uFFFD<"},
        {"/auth/callback?code=&state=s", "登录回调里没有授权码，请重新登录。", "没有授权码"},
        {":99999/x", "登录回调的地址无法解析。", "无法解析"},
    };
    for (const auto& [target, message, page] : cases) {
        auto listener = must(Listener::bind(0));
        auto tab = visit(listener.port(), target);
        EXPECT_THAT(error_of(wait_for_oauth_callback(std::move(listener), "s")), StartsWith(message)) << target;
        EXPECT_THAT(answer_on(tab), AllOf(StartsWith("HTTP/1.1 200 OK"), HasSubstr("登录没有完成"), HasSubstr(page)));
    }
}

TEST(CallbackListener, WaitsOnThroughStrayRequests) {
    auto listener = must(Listener::bind(0));
    const auto port = listener.port();
    call(port, "");
    auto icon = visit(port, "/favicon.ico");
    auto garbage = visit(port, "/cancel?\xFF");
    auto endless = call(port, "GET /cancel HTTP/1.1\r\n" + std::string(20'000, 'x'));
    const auto tab = call(port, "POST  /x/../auth/callback?state=x&code=c&state=s HTTP/1.1\r\n\r\n");
    EXPECT_EQ(must(wait_for_oauth_callback(std::move(listener), "s")), "c");

    const auto answer = answer_on(icon);
    const auto [head, page] = split_once(answer, "\r\n\r\n").value();
    EXPECT_EQ(head, fmt::format("HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=utf-8\r\n"
                                "Content-Length: {}\r\nConnection: close",
                                page.size()));
    EXPECT_EQ(answer_on(garbage) + answer_on(endless), "");
}

TEST(CallbackListener, AnswersAtNoOtherAddressOfTheMachine) {
    auto listener = must(bind_oauth_callback_listener());
    const auto client = must(HttpClient::create({.total_limit = 2s}));
    // One that listened on every address would take this call too.
    EXPECT_FALSE(client.send({.url = fmt::format("http://127.0.0.2:{}/", listener.port())}));
    EXPECT_FALSE(must(listener.accept(1ms)));
}

TEST(CallbackListener, GivesUpAtTheLimitAndFreesThePort) {
    const auto outcome = wait_for_oauth_callback(must(bind_oauth_callback_listener()), "s", 50ms);
    EXPECT_EQ(error_of(outcome), "等待登录超时，请重新点击登录。");
    EXPECT_EQ(must(bind_oauth_callback_listener()).port(), 1455);
}

} // namespace
} // namespace helmwise::test
