#include "codex_accounts/account_switch.h"
#include "codex_accounts/commands.h"
#include "codex_accounts/env_proxy.h"
#include "codex_accounts/sign_ins.h"
#include "kit/calls.h"
#include "kit/server.h"

namespace helmwise::test {
namespace {

const std::string token_endpoint = "POST auth.openai.com/oauth/token";
const Reply rotation{.body = R"({"access_token":"access-2","refresh_token":"refresh-2"})"};

struct TokenRefresh : SignIns {
    Server server;
    Commands commands{register_codex_accounts_commands};

    TokenRefresh() { must(store_codex_account(login_of("a"))); }

    Result<Json> refresh(std::string_view account_id = "a") const {
        return commands.call("refresh_codex_account", account_argument(account_id));
    }
};

TEST_F(TokenRefresh, StoresWhatCameBackAndKeepsTheRest) {
    server.expect(token_endpoint, rotation);
    const auto answer = must(refresh(" a "));
    EXPECT_EQ(answer["rotatedRefreshToken"], true);
    EXPECT_THAT(answer.compact(), Not(HasSubstr("-2")));
    EXPECT_EQ(stored("a").tokens, (CodexTokens{"access-2", "a", id_token_of("a"), "refresh-2"}));
    EXPECT_EQ(stored("a").last_refresh, format_utc(stored("a").updated_at_unix));
    EXPECT_EQ(server.requests().at(0).header("content-type"), "application/json");
    EXPECT_EQ(server.requests().at(0).body,
              fmt::format(R"({{"grant_type":"refresh_token","client_id":"{}","refresh_token":"refresh-a"}})",
                          settings::codex_oauth_client_id()));

    server.expect(token_endpoint, {.body = R"({"access_token":"access-3","refresh_token":" ","id_token":"h.e30"})"});
    EXPECT_EQ(must(refresh())["rotatedRefreshToken"], false);
    EXPECT_EQ(stored("a").tokens, (CodexTokens{"access-3", "a", "h.e30", "refresh-2"}));
}

TEST_F(TokenRefresh, SomeAccountsAreRefusedWithoutARequest) {
    EXPECT_EQ(error_of(refresh(" ")), "没有指定要续期的账号。");
    EXPECT_EQ(error_of(refresh("b")), "账号库里没有这个账号（b），请先刷新列表。");
    // Nor can it be known whether Codex is signed in with the account.
    set_variable("CODEX_HOME", "codex");
    EXPECT_THAT(error_of(refresh()), StartsWith("环境变量 CODEX_HOME（codex）不是完整路径"));
    set_variable("CODEX_HOME", std::nullopt);
    tamper_with("a", &CodexTokens::refresh_token, " ");
    EXPECT_EQ(error_of(refresh()), "这个账号没有刷新令牌，没法续期，请重新登录一次。");
    auto beside_a_key = login_of("a");
    beside_a_key.auth_mode = "apikey";
    beside_a_key.openai_api_key = "sk-x";
    for (const auto& login : {login_of("a"), beside_a_key}) {
        sign_codex_in(login);
        EXPECT_THAT(error_of(refresh()), StartsWith("这个账号正在被官方 Codex 使用，"));
    }
}

TEST_F(TokenRefresh, AnotherPersonOfTheWorkspaceInCodexIsNoReasonToRefuse) {
    must(store_codex_account(login_in_team("ann")));
    sign_codex_in(login_in_team("bob"));
    server.expect(token_endpoint, rotation);
    EXPECT_EQ(must(refresh("team"))["account"]["email"], "ann@team.example");
    EXPECT_EQ(stored("team").tokens.refresh_token, "refresh-2");
}

/// As the service answers a refresh token that was used, has expired or was revoked; Codex then signs the login out.
TEST_F(TokenRefresh, ARefreshTokenThatTheServiceRefusesForGoodMarksTheAccount) {
    const auto spent = [](std::string_view code) {
        return Reply{401,
                     fmt::format(R"({{"error":{{"message":"no","type":"invalid_request_error","code":"{}"}}}})", code)};
    };
    const Reply refusals[] = {spent("refresh_token_reused"),
                              spent("refresh_token_expired"),
                              spent("refresh_token_invalidated"),
                              {400, R"({"error":"invalid_grant"})"}};
    for (const auto& refusal : refusals) {
        must(store_codex_account(login_of("a")));
        server.expect(token_endpoint, refusal);
        EXPECT_EQ(
            error_of(refresh()),
            fmt::format(
                "登录服务不再接受这个账号的刷新令牌（HTTP {}）：它已用过、已过期或已被撤销。这个账号的登录已经失效，请点「添加账号」，用它重新登录一次。",
                refusal.status));
        EXPECT_TRUE(must(list_codex_accounts()).at(0).signed_out) << refusal.body;
        EXPECT_THAT(error_of(activate_codex_account("a")), StartsWith("a@mail.example 的登录已经失效："));
    }

    // Refused for another reason, the login may still be good; taken, it is good again.
    server.expect(token_endpoint, spent("token_expired"));
    EXPECT_FALSE(refresh());
    EXPECT_TRUE(stored("a").signed_out_at_unix);
    must(store_codex_account(login_of("a")));
    server.expect(token_endpoint, spent("token_expired"));
    EXPECT_FALSE(refresh());
    EXPECT_FALSE(stored("a").signed_out_at_unix);
    auto store = must(load_codex_account_store(store_file));
    store.accounts.at(0).signed_out_at_unix = 1;
    must(save_codex_account_store(store_file, store));
    server.expect(token_endpoint, rotation);
    must(refresh());
    EXPECT_FALSE(stored("a").signed_out_at_unix);
    must(activate_codex_account("a"));
}

TEST_F(TokenRefresh, ABadAnswerLeavesTheStoreAsItWas) {
    const std::pair<Reply, std::string> cases[] = {
        {{403, R"({"error":{"code":"UNSUPPORTED_COUNTRY_REGION_TERRITORY","message":"no"}})"},
         "登录服务按网络出口地区拒绝了这次请求（HTTP 403）：当前网络不在它支持的地区，请配置可用的代理后重试。"},
        {{400, R"({"error":"invalid_request","error_description":" refresh-a is spent "})"},
         "登录服务拒绝了这次请求（HTTP 400）：*** is spent"},
        {{401, fmt::format(R"({{"error":{{"message":"{:x<250}"}},"error_description":"other"}})", "")},
         fmt::format("登录服务拒绝了这次请求（HTTP 401）：{:x<200}", "")},
        {{502, "<html>"}, "登录服务拒绝了这次请求（HTTP 502），请稍后重试。"},
        {{.body = rotation.body, .fault = Reply::Fault::cut_body}, "刷新服务返回的内容无法识别，请稍后重试。"},
        {{200, R"({"access_token":" "})"}, "刷新服务没有返回新的访问令牌，请重新登录这个账号。"},
        {{200, fmt::format(R"({{"access_token":"x","id_token":"{}"}})", id_token_of("b"))},
         "刷新回来的凭据属于另一个账号，已放弃这次刷新。"},
        {{.status = 307, .headers = {{"Location", "https://elsewhere.example/oauth/token"}}},
         "连接登录服务失败，请检查网络或代理设置后重试：https://auth.openai.com/oauth/token: "
         "服务器要求把请求内容转到另一个地址 https://elsewhere.example，其中可能含有密码或令牌，已停止发送"},
    };
    const auto before = content_of(store_file);
    for (const auto& [reply, message] : cases) {
        server.expect(token_endpoint, reply);
        EXPECT_EQ(error_of(refresh()), message);
    }
    EXPECT_EQ(content_of(store_file), before);
}

TEST_F(TokenRefresh, RespectsChangesMadeWhileItWaited) {
    server.expect_with(token_endpoint, [](const Request&) {
        EXPECT_TRUE(store_codex_account(login_of("b")));
        return rotation;
    });
    must(refresh());
    EXPECT_THAT(listed_ids(), ElementsAre("a", "b"));

    server.expect_with(token_endpoint, [](const Request&) {
        EXPECT_TRUE(delete_codex_account("a"));
        return rotation;
    });
    EXPECT_THAT(error_of(refresh()), StartsWith("账号库里没有这个账号"));
    EXPECT_THAT(listed_ids(), ElementsAre("b"));

    server.expect(token_endpoint, rotation);
    expect_to_wait_for_the_lock([&] { return refresh("b").has_value(); });
}

TEST_F(TokenRefresh, TakesTheProxyOfTheEnvironmentOrElseOfCodex) {
    const auto goes_through_proxy = [&] {
        server.expect(token_endpoint, rotation);
        must(refresh());
        return server.requests().back().through_proxy;
    };
    put_file(env_file, "HTTPS_PROXY=ftp://unusable");
    EXPECT_FALSE(goes_through_proxy());
    for (const auto* scheme : {"", "socks5h://"}) {
        put_file(env_file, fmt::format("HTTPS_PROXY=\"{}{}\"\n", scheme, server.address()));
        EXPECT_TRUE(goes_through_proxy()) << scheme;
    }

    set_variable("ALL_PROXY", "127.0.0.1:1");
    EXPECT_THAT(error_of(refresh()), StartsWith("连接登录服务失败，请检查网络或代理设置后重试："));
    set_variable("HTTPS_PROXY", " ");
    EXPECT_TRUE(goes_through_proxy());
}

/// As Codex 0.177 took them for its requests, through a proxy on loopback.
TEST_F(TokenRefresh, TheProxyIsTheOneThatCodexTakes) {
    EXPECT_EQ(read_codex_env_proxy(), std::nullopt);
    const std::pair<std::string_view, std::optional<std::string_view>> files[] = {
        {"#HTTPS_PROXY=a\nNO_PROXY=c\n http_Proxy = 'd=1' \r\n", "d=1"},
        {"ALL_PROXY=all\nHTTPS_PROXY=\"https\"", "https"},
        // Where names ignore case, the last line sets the one variable.
        {"https_proxy=lower\nHTTPS_PROXY=upper\nhttps_proxy=lower", on_windows ? "lower" : "upper"},
        {"HTTPS_PROXY=upper\nhttps_proxy=lower", on_windows ? "lower" : "upper"},
        {"all_proxy=lower\nHTTP_PROXY=http", "lower"},
        {"http_proxy=lower\nHTTP_PROXY=upper\nhttp_proxy=lower", on_windows ? "lower" : "upper"},
        {"export HTTPS_PROXY=b\nHTTPS_PROXY=e\n", "e"},
        {"HTTPS_PROXY=e\nexport HTTPS_PROXY=b\n", "b"},
        {"HTTPS_PROXY=\"\"\nall_proxy=x", "x"},
        {"# \xB4\xFA\xC0\xED\nHTTPS_PROXY=gbk", "gbk"},
        {"HTTPS_PROXY=\xB4\xFA\nALL_PROXY=x", "x"},
        {"NO_PROXY=c\n# ALL_PROXY=x", std::nullopt},
    };
    for (const auto& [file, proxy] : files) {
        put_file(env_file, file);
        EXPECT_EQ(read_codex_env_proxy(), proxy) << file;
    }
}

} // namespace
} // namespace helmwise::test
