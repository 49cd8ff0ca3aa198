/*
 * Drives the customer account commands against a scripted server and compares the request sent,
 * the answer handed back and the session files left on disk. The table `exchanges` describes good
 * requests once, and several tests walk it with different replies: success, a refused session, a
 * redirect. The fixture starts with a stored session whose token is `old`, so a test can tell from
 * the authorization header or the file which session was in use. An expected reply has to be given
 * to the server before the command that asks for it.
 */
#include "customer_account/commands.h"
#include "customer_account/service.h"
#include "kit/calls.h"
#include "kit/server.h"
#include "platform/files.h"

namespace helmwise::test {
namespace {

using enum Reply::Fault;

constexpr auto portal = "https://portal.zarv.example";

std::string session_with(std::string_view token) {
    return fmt::format(R"({{"accountId":"a1","email":"a@b","token":"{}","expiresAt":"1999"}})", token);
}

// The path says `codex` although `call` passes the slug ` codex-8debbf98 `, so a match also shows
// that the slug was trimmed and mapped.
std::string post(std::string_view action) {
    return fmt::format("POST portal.zarv.example/api/customer/codex/account/{}", action);
}

Reply success(std::string_view data) {
    return {.body = fmt::format(R"({{"success":true,"data":{}}})", data)};
}

// Both the status and the exact code matter: the same 401 with the code in lower case is an
// ordinary failure that keeps the session.
const Reply session_refused{401, R"({"code":"UNAUTHENTICATED"})"};

struct CustomerAccount : Profile {
    Server server;
    Commands commands{register_customer_account_commands};
    const Path file = own_data / "customer-session.json";
    const Path copy = own_data / "customer-session.json.bak";

    // Puts only the main file in place. A test that needs the `.bak` copy writes it itself, which
    // leaves the others without anything to restore from.
    CustomerAccount() { put_file(file, session_with("old")); }

    /// The answer as compact JSON, or the message.
    std::string call(std::string command, std::string_view arguments = "{}") const {
        // The defaults go in first, so that an argument of the same name replaces them:
        // `{"portalOrigin":""}` calls with an empty origin and the usual slug.
        Json all = Json::Object{{"portalOrigin", portal}, {"projectSlug", " codex-8debbf98 "}};
        const auto given = must(Json::parse(arguments));
        for (const auto& [key, value] : *given.object())
            all.set(key, value);
        const auto answer = commands.call(std::move(command), all);
        return answer ? answer->compact() : answer.error();
    }
};

// One good call: the arguments given, the request they must become, and the reply's data with the
// answer made from it.
struct Exchange {
    std::string command, arguments, action, body;
    bool sends_token;
    // `answer` takes the value of `data` unless a row gives its own, which works because `data` is
    // declared, and so initialised, before it.
    std::string data, answer = data;
};

const std::string access_data =
    R"({"selection":null,"key":"k","keyHint":"h","model":"m","gatewayUrl":"g","expiresAt":"e","projectSlug":"p","targetClient":"t"})";
const std::string totals = R"("email":"a@b","sessionExpiresAt":"e","wallet":{"balance":"1.50","reservedAmount":"0",)"
                           R"("totalAmount":"2"},"totalRecharged":"3","totalRevoked":"4")";

// The rows show how input is normalised. Emails and codes lose surrounding spaces, the ideographic
// one included, while passwords keep theirs. A missing purpose becomes `register`, and body keys
// come out sorted, so `{"b":1,"a":2}` is sent as `{"a":2,"b":1}`. Answers are reshaped too: data
// in the form of an array is read by position, unknown fields such as `more` are dropped, and
// missing recharges become an empty list. The logout has to stay last, since it ends the session
// whose token the rows before it send.
const Exchange exchanges[] = {
    {"request_customer_email_code", R"({"email":"\u3000a@b "})", "auth/email-code",
     R"({"email":"a@b","purpose":"register"})", false, R"({"email":"a@b","expiresAt":"e","resendAfterSeconds":-1})"},
    {"request_customer_email_code", R"({"email":"a@b","purpose":"reset"})", "auth/email-code",
     R"({"email":"a@b","purpose":"reset"})", false, R"(["a@b","e",60])",
     R"({"email":"a@b","expiresAt":"e","resendAfterSeconds":60})"},
    {"register_customer_account", R"({"email":" a@b","code":" 1 ","password":" p "})", "auth/register",
     R"({"code":"1","email":"a@b","password":" p "})", false, R"({"accountId":"a1","email":"a@b"})"},
    {"reset_customer_account_password", R"({"email":"a@b","code":"1","password":""})", "auth/reset-password",
     R"({"code":"1","email":"a@b","password":""})", false, R"({"email":"a@b"})"},
    {"login_customer_account", R"({"email":" a@b ","password":" p"})", "auth/login",
     R"({"email":"a@b","password":" p"})", false, session_with("old")},
    {"query_customer_account", "{}", "session", "", true, "{" + totals + R"(,"billing":null,"more":1})",
     "{" + totals + R"(,"recharges":[],"walletNextCursor":null})"},
    {"query_customer_account", R"({"walletCursor":"0123456789abcdefABCDEF--------------"})",
     "session?walletCursor=0123456789abcdefABCDEF--------------", "", true,
     R"({"billing":{"a":1},)" + totals +
         R"(,"recharges":[{"entryId":"1","kind":"k","deltaAmount":"2","balanceAfter":"3","codeHint":"h","createdAt":"c"}],)"
         R"("walletEntries":[{"id":"1","kind":"k","deltaAmount":"2","balanceAfter":"3","createdAt":"c"}],"walletNextCursor":"n"})"},
    {"query_customer_account_access", "{}", "access", "", true, access_data},
    {"configure_customer_service_access", R"({"selection":null})", "access", R"({"selection":null})", true,
     access_data},
    {"configure_customer_service_access", R"({"selection":{"b":1,"a":2}})", "access", R"({"selection":{"a":2,"b":1}})",
     true, access_data},
    {"recharge_customer_account_points", R"({"code":" aB "})", "recharge", R"({"code":"aB"})", true,
     R"({"name":"n","codeHint":"h","addedPoints":"1","balanceAfter":"2","replayed":true})"},
    {"link_customer_account_key", R"({"customerKey":" sk "})", "link", R"({"customerKey":"sk"})", true,
     R"({"keyHint":"h","alreadyLinked":true})"},
    {"set_customer_billing_preference", R"({"usageMode":"points","allowPointsFallback":false})", "billing-preference",
     R"({"allowPointsFallback":false,"usageMode":"points"})", true, "{}", "null"},
    {"logout_customer_account", "{}", "auth/logout", "", true, "true", "null"},
};

TEST_F(CustomerAccount, EveryCommandSendsItsRequestAndHandsOnTheData) {
    for (const auto& each : exchanges) {
        SCOPED_TRACE(each.command);
        // The login row is answered with the token `old` again, so the rows after it still find
        // the token that they are checked for.
        server.expect(post(each.action), success(each.data));
        EXPECT_EQ(call(each.command, each.arguments), each.answer);

        const auto request = server.requests().back();
        EXPECT_TRUE(request.over_tls);
        EXPECT_EQ(request.body, each.body);
        EXPECT_EQ(request.header("origin"), portal);
        EXPECT_EQ(request.header("content-type"), "application/json");
        // A command that needs no login must not give away the stored token, even though one is
        // there.
        EXPECT_EQ(request.header("authorization").value_or("none"), each.sends_token ? "Bearer old" : "none");
    }
}

TEST_F(CustomerAccount, OnlyCommandsThatSentTheTokenDropARefusedSession) {
    for (const auto& each : exchanges) {
        // Both files are written anew for each row, because the row before may have removed them.
        put_file(file, session_with("old"));
        put_file(copy, session_with("older"));
        server.expect(post(each.action), session_refused);
        // A logout reaches its aim even when the server no longer knows the session, so it reports
        // no error.
        EXPECT_EQ(call(each.command, each.arguments),
                  each.action == "auth/logout" ? "null" : "登录状态已失效，请重新登录。");
        // The folder has to be empty, not merely without the main file: a copy left behind could
        // bring the refused session back.
        EXPECT_EQ(names_in(own_data).empty(), each.sends_token) << each.command;
    }
}

TEST_F(CustomerAccount, BadInputSendsNothing) {
    // Some rows break several rules at once to pin down which is reported. An empty cursor is
    // named before an empty origin, and a foreign origin before an empty slug. The last cursor has
    // 36 characters, 32 hex digits and `&a=1`, so it is refused for its characters, which would
    // otherwise add a parameter to the query.
    const std::array<std::string, 3> cases[] = {
        {"login_customer_account", R"({"email":" ","password":"","portalOrigin":""})", "请输入邮箱。"},
        {"request_customer_email_code", R"({"email":"\u3000","purpose":""})", "请输入邮箱。"},
        {"request_customer_email_code", R"({"email":"a","purpose":"Reset"})", "验证码用途无效。"},
        {"register_customer_account", R"({"email":"a","code":" ","password":""})", "请填写邮箱和验证码。"},
        {"reset_customer_account_password", R"({"email":"","code":"1","password":""})", "请填写邮箱和验证码。"},
        {"recharge_customer_account_points", R"({"code":" "})", "请输入积分充值码。"},
        {"link_customer_account_key", R"({"customerKey":""})", "本机还没有可绑定的服务密钥，请先兑换或配置客户端。"},
        {"set_customer_billing_preference", R"({"usageMode":"auto ","allowPointsFallback":true})", "使用方式无效"},
        {"query_customer_account", R"({"walletCursor":"","portalOrigin":""})", "钱包分页参数无效，请刷新后重试。"},
        {"query_customer_account", R"({"walletCursor":"0123456789abcdef0123456789abcdef&a=1"})",
         "钱包分页参数无效，请刷新后重试。"},
        {"query_customer_account", R"({"portalOrigin":"https://a.example","projectSlug":""})",
         "兑换数据来源无效，请选择正式站或测试站。"},
        {"query_customer_account", R"({"projectSlug":"../x"})", "项目标识无效，请重新配置客户端。"},
        {"query_customer_account", R"({"projectSlug":"Codex"})", "项目标识无效，请重新配置客户端。"},
        {"query_customer_account", R"({"projectSlug":" "})", "项目标识无效，请重新配置客户端。"},
    };
    for (const auto& [command, arguments, message] : cases)
        EXPECT_EQ(call(command, arguments), message) << arguments;

    // An unusable origin does not keep the user logged in, and a second logout is no error either.
    // The query after them shows that the session is gone, and that this is reported before the
    // empty cursor.
    EXPECT_EQ(call("logout_customer_account", R"({"portalOrigin":""})"), "null");
    EXPECT_EQ(call("logout_customer_account"), "null");
    EXPECT_EQ(call("query_customer_account", R"({"walletCursor":""})"), "尚未登录账户。");
}

TEST_F(CustomerAccount, OtherFailuresAreWordedAndKeepTheSession) {
    // Neither the status nor the body is enough alone: a 200 without `success` fails, and so does
    // a 403 with a good body. A message from the server is trimmed and preferred, while a blank
    // one gives way to the built-in wording. The 401s with an ill-shaped `data` or a repeated key
    // count as unreadable, so they do not end the session.
    const std::pair<Reply, std::string> cases[] = {
        {{200, "{}"}, "账户操作未完成（HTTP 200）。"},
        {{403, success(access_data).body}, "账户操作未完成（HTTP 403）。"},
        {{401, R"({"code":"unauthenticated"})"}, "账户操作未完成（HTTP 401）。"},
        {{429, R"({"code":"RATE_LIMITED","message":" "})"}, "尝试次数过多，请稍后再试。"},
        {{429, R"({"code":"RATE_LIMITED","message":" 慢点 "})"}, "慢点"},
        {success("null"), "账户服务响应缺少数据。"},
        {{502, "<html>"}, "账户服务返回了无法识别的内容（HTTP 502）。"},
        {{200, ""}, "账户服务返回了无法识别的内容（HTTP 200）。"},
        {{401, R"({"code":"UNAUTHENTICATED","data":{}})"}, "账户服务返回了无法识别的内容（HTTP 401）。"},
        {{401, R"({"code":"UNAUTHENTICATED","code":"UNAUTHENTICATED"})"}, "账户服务返回了无法识别的内容（HTTP 401）。"},
        {{.body = success(access_data).body, .fault = cut_body}, "读取账户响应失败："},
        {{.fault = hang_up}, "连接账户服务失败："},
    };
    for (const auto& [reply, message] : cases) {
        server.expect(post("access"), reply);
        EXPECT_THAT(call("query_customer_account_access"), StartsWith(message));
        // Compared as text, so even a rewrite of the same session in another layout would show.
        EXPECT_EQ(content_of(file), session_with("old"));
    }

    // The loopback origin has to end up at the development host, in the address as well as in the
    // `origin` header, while the slug `p-1` goes into the path unchanged.
    server.expect("POST dev.zarv.example/api/customer/p-1/account/access", {.fault = silence});
    // Sent without `call`, since the limit is a field of the request: the silent server never
    // answers, and the three seconds end the wait.
    const AccountRequest impatient{
        .portal_origin = "http://127.0.0.1:13700/", .project_slug = "p-1", .action = "access", .limit = 3s};
    EXPECT_THAT(error_of(send_customer_account_request<Json>(impatient)), StartsWith("连接账户服务失败："));
    EXPECT_EQ(server.requests().back().header("origin"), "https://dev.zarv.example");
}

TEST_F(CustomerAccount, ALateRefusalSparesANewerLogin) {
    server.expect(post("auth/login"), success(session_with("new")));
    // The login runs while the access request, sent with the token `old`, still waits for its
    // answer. By the time the refusal arrives the file holds `new`, so deleting it without
    // comparing tokens would log out the newer session.
    server.expect_with(post("access"), [&](const Request&) {
        call("login_customer_account", R"({"email":"a@b","password":""})");
        return Reply{401, R"({"code":"ACCOUNT_SESSION_INVALID","message":"过期"})"};
    });
    EXPECT_EQ(call("query_customer_account_access"), "过期");
    EXPECT_EQ(content_of(file), must(Json::parse(session_with("new"))).pretty());
}

TEST_F(CustomerAccount, ADamagedSessionIsRestoredButNeverAfterALogout) {
    // The padded token makes the copy recognisable and shows that a restored session is handed on
    // unchanged.
    put_file(copy, session_with(" older "));
    put_file(file, "{");
    EXPECT_THAT(call("read_customer_session"), StartsWith("登录态已损坏，已换回较早的副本；损坏的文件保留在 "));
    // The first read reports the repair instead of a session, and the second finds the restored
    // file.
    EXPECT_EQ(call("read_customer_session"), session_with(" older "));

    // The server cannot be reached, yet the session must go, copy included. The damaged file
    // written next would otherwise be repaired from the copy and undo the logout.
    server.expect(post("auth/logout"), {.fault = hang_up});
    EXPECT_EQ(call("logout_customer_account"), "null");
    put_file(file, "{");
    EXPECT_EQ(call("read_customer_session"), "null");

    // A blank token counts as no session, although the JSON itself is well formed, and the file is
    // removed.
    put_file(file, session_with(" "));
    EXPECT_EQ(call("read_customer_session"), "null");
    EXPECT_FALSE(platform::path_exists(file));
}

/// Without a body, a request has only its token to lose, which stays behind anyway.
TEST_F(CustomerAccount, NoBodyFollowsARedirectToAnotherHost) {
    for (const auto& each : exchanges) {
        if (each.body.empty())
            continue;
        // A 307 asks for the same method and body to be sent again, so following it would hand a
        // password or code to the other host. The message names that host without the path `/x`.
        server.expect(post(each.action), {.status = 307, .headers = {{"Location", "https://elsewhere.example/x"}}});
        EXPECT_THAT(call(each.command, each.arguments),
                    AllOf(StartsWith("连接账户服务失败："),
                          EndsWith("另一个地址 https://elsewhere.example，其中可能含有密码或令牌，已停止发送")))
            << each.command;
    }
}

TEST_F(CustomerAccount, AFileThatCannotBeUsedIsReported) {
    must(platform::remove_file(file));
    // Turns the session's path into a folder with something in it, which can be neither read as a
    // file nor replaced by one.
    put_file(file / "in the way", "");
    EXPECT_THAT(call("logout_customer_account"), StartsWith("读取登录态失败："));
    // The server accepts the login, so the error can only come from storing the session. The user
    // has to learn that it will not last.
    server.expect(post("auth/login"), success(session_with("new")));
    EXPECT_THAT(call("login_customer_account", R"({"email":"a@b","password":""})"), StartsWith("保存登录态失败："));
}

} // namespace
} // namespace helmwise::test
