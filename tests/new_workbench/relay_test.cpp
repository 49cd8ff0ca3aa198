/*
 * Drives new_workbench_request through a session file on disk and a scripted service, then
 * compares the answer, the requests and the files left behind. Workbench stores a valid session
 * before each test, and call folds success and failure into one string so that a table can hold
 * both. Logging in or out rewrites session.json, and creating a key writes key.json beside it.
 * Tests put damaged or foreign content there directly to see how each operation meets it.
 */
#include "base/text.h"
#include "kit/calls.h"
#include "kit/server.h"
#include "new_workbench/account_files.h"
#include "new_workbench/commands.h"
#include "new_workbench/relay.h"
#include "platform/files.h"

namespace helmwise::test {
namespace {

using enum Reply::Fault;

// Exactly 32 characters, the fewest a login answer may bring: further down a token cut to 31 is
// refused.
const std::string token(32, 't');
const std::string session = R"({"customer":{"id":"c1"},"token":")" + token + R"("})";
// Mixes small and capital hex digits on purpose, as both are accepted in a record's identifier.
const std::string request_id = "01234567-89ab-cdef-ABCD-0123456789EF";

struct Workbench : Profile {
    Server server;
    Commands commands{register_new_workbench_commands};
    const Path folder = own_data / "new-workbench";
    const Path session_file = folder / "session.json";
    const Path key_file = folder / "key.json";

    Workbench() { put_file(session_file, session); }

    /// The answer as compact JSON, or the message.
    std::string call(std::string_view operation, Json body = nullptr) const {
        const auto answer =
            commands.call("new_workbench_request", Json::Object{{"operation", operation}, {"body", body}});
        return answer ? answer->compact() : answer.error();
    }
};

TEST_F(Workbench, PlainOperationsGoToTheirPathsAndPassTheAnswerOn) {
    // The last column tells whether the token goes along. A session is stored throughout, so false
    // means that the operation leaves the token out, not that there is none.
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"session", "GET /api/me", true},
        {"register", "POST /api/auth/register", false},
        {"emailCode", "POST /api/auth/email-code", false},
        {"modelAccount", "GET /api/model-account", true},
        {"managedCheckKey", "POST /api/model-account/api-key-requests/" + request_id + "/check", true},
        {"billingPreference", "POST /api/billing-preference/read", true},
        {"catalog", "GET /api/catalog", false},
        {"account", "GET /api/account?page=100000&page_size=50", true},
        {"checkWalletOrder", "POST /api/wallet-orders/" + request_id + "/check", true},
        {"checkKey", "POST /api/api-key-requests/" + request_id + "/check", true},
        {"report", "POST /api/client-errors", false},
        {"createCase", "POST /api/support-cases", true},
    };
    set_variable("TEST_WORKBENCH_API_ORIGIN", "https://a.example");
    // One body serves all operations: "account" takes the page from it, the checks take requestId
    // for their path, and a POST passes the whole of it on.
    const Json body = Json::Object{{"page", 100'000}, {"requestId", request_id}};
    for (const auto& [operation, target, sends_token] : cases) {
        server.expect(target, {.body = R"({"b":1,"a":[]})"});
        // The answer is parsed and written anew, which is why its keys come back sorted.
        EXPECT_EQ(call(operation, body), R"({"a":[],"b":1})");

        const auto request = server.requests().back();
        std::map<std::string, std::string> headers{{"accept", "*/*"}, {"host", "a.example"}};
        if (sends_token)
            headers["authorization"] = "Bearer " + token;
        if (request.method == "POST")
            headers.insert(
                {{"content-type", "application/json"}, {"content-length", std::to_string(request.body.size())}});
        EXPECT_EQ(request.headers, headers) << operation;
        EXPECT_EQ(request.body, request.method == "POST" ? body.compact() : "");
    }
    // Without a body the page defaults to 1.
    server.expect("GET /api/account?page=1&page_size=50", {.body = "1"});
    EXPECT_EQ(call("account"), "1");
}

TEST_F(Workbench, BadInputSendsNothing) {
    // Pages run from 1 to 100000 and must be whole numbers: 2.0 and "2" are refused. So is an
    // explicit null, although leaving the page out is fine.
    for (const auto& page : Json::Array{0, 100'001, -1, 2.0, "2", nullptr})
        EXPECT_EQ(call("account", Json::Object{{"page", page}}), "消费记录页码无效");
    // One character too many, one too few, a hyphen in the wrong place at the right length, and
    // "../", which would change the path the identifier is put into.
    for (const auto& id : {request_id + "0", request_id.substr(1), replace_all(request_id, "7-", "-7"),
                           replace_all(request_id, "012", "../")})
        EXPECT_EQ(call("checkKey", Json::Object{{"requestId", id}}), "Key 记录标识无效");
    EXPECT_EQ(call("checkWalletOrder"), "请选择 Key 记录");
    EXPECT_EQ(call("createKey"), "模型范围无效");
    EXPECT_EQ(call("managedCreateKey", R"({"models":["a",1]})"_json), "模型范围无效");
    // The limit applies to the body as JSON, quotes included: 32766 + 2 is 32768 and passes, one
    // more is too long. The first is then refused only because a string has no requestId.
    EXPECT_EQ(call("checkKey", std::string(32'766, 'x')), "请选择 Key 记录");
    EXPECT_EQ(call("checkKey", std::string(32'767, 'x')), "输入内容过长");
    EXPECT_THAT(call("Login"), HasSubstr("`session`、`localKey`"));

    put_file(session_file, R"({"customer":"c1","token":""})");
    EXPECT_EQ(call("createKey", R"({"models":[]})"_json), "请先登录");
    // A stored null means signed out. The missing models go unmentioned here, so the session is
    // looked at first. "session" and "logout" still answer, with no reply scripted.
    put_file(session_file, " null ");
    EXPECT_EQ(call("createKey"), "请先登录工作台");
    EXPECT_EQ(call("session"), R"({"customer":null})");
    EXPECT_EQ(call("logout"), R"({"ok":true})");
}

TEST_F(Workbench, FailuresAreWordedAndKeepTheSession) {
    // Wording depends on operation, status and body together. A 401 means wrong credentials for
    // "login" but an expired session for "register". A 429 with a readable error asks for
    // patience, while one with HTML gets the general refusal. A redirect is not followed but
    // counts as a refusal.
    const std::tuple<std::string, std::string, Reply, std::string> cases[] = {
        {"orders", "GET /api/orders", {.fault = hang_up}, "网络连接失败，请稍后刷新"},
        {"orders", "GET /api/orders", {302, "", {{"Location", "/"}}}, "请求被拒绝，请检查输入或联系运营"},
        {"orders", "GET /api/orders", {200, ""}, "响应结果无法确认，请先查证"},
        {"orders", "GET /api/orders", {.body = "1234", .fault = cut_body}, "响应结果无法确认，请先查证"},
        {"redeem", "POST /api/redeem", {429, R"({"error":"Email cooldown"})"}, "请求过于频繁，请稍后再试"},
        {"redeem", "POST /api/redeem", {409}, "已有请求记录，需要查证后处理"},
        {"login", "POST /api/auth/login", {401}, "邮箱或密码不正确，请重新输入"},
        {"login", "POST /api/auth/login", {200, replace_all(session, token, token.substr(1))}, "登录响应未确认"},
        {"login", "POST /api/auth/login", {200, replace_all(session, R"("c1")", "1")}, "账户响应未确认"},
        {"register", "POST /api/auth/register", {401}, "登录已失效，请重新登录"},
        {"register", "POST /api/auth/register", {400, R"({"error":"Email cooldown"})"}, "请等待 60 秒后再发送验证码"},
        {"resetPassword", "POST /api/auth/reset-password", {429, "<html>"}, "请求被拒绝，请检查输入或联系运营"},
        {"createKey", "POST /api/api-key", {200, R"({"key":"sk"})"}, "Key 结果未确认，请查证"},
    };
    for (const auto& [operation, target, reply, message] : cases) {
        server.expect(target, reply);
        // The models are there for "createKey", which would otherwise be refused before it sends
        // anything.
        EXPECT_EQ(call(operation, R"({"models":[]})"_json), message);
    }
    server.expect("POST /api/redeem", {.fault = silence});
    // Calls the relay directly, because only there can the limit be cut to one second.
    EXPECT_EQ(error_of(relay_workbench_operation(*enum_from_id<Operation>("redeem"), Json::Object{}, 1s)),
              "请求结果未确认；涉及兑换或 Key 时先查证，不要重复提交");
    // The refused logins must not have replaced the session, nor the 401 for "register" cleared
    // it. The folder must hold neither a key file nor a leftover of writing.
    EXPECT_EQ(content_of(session_file), session);
    EXPECT_THAT(names_in(folder), ElementsAre("session.json"));
}

TEST_F(Workbench, AnEndedSessionLeavesNoTokenBehind) {
    // Logging out succeeds even if the service hangs up, since the local token is dropped either
    // way. A 401 for "catalog" ends the session although that operation sends no token.
    const std::tuple<std::string, std::string, Reply, std::string> cases[] = {
        {"logout", "POST /api/auth/logout", {.fault = hang_up}, R"({"ok":true})"},
        {"changePassword", "POST /api/auth/change-password", {200, "1"}, "1"},
        {"resetPassword", "POST /api/auth/reset-password", {200, "2"}, "2"},
        {"catalog", "GET /api/catalog", {401}, "登录已失效，请重新登录"},
    };
    for (const auto& [operation, target, reply, answer] : cases) {
        // Each round leaves null in the file, so the session has to be put back first.
        put_file(session_file, session);
        server.expect(target, reply);
        EXPECT_EQ(call(operation), answer);
        EXPECT_EQ(content_of(session_file), "null");
        EXPECT_THAT(names_in(folder), ElementsAre("session.json"));
    }
    // The logout request still carried the token, so it was read before the file was cleared. A
    // body of null is sent as {}.
    EXPECT_EQ(server.requests().at(0).header("authorization"), "Bearer " + token);
    EXPECT_EQ(server.requests().at(0).body, "{}");
}

TEST_F(Workbench, LoggingInOrOutMendsADamagedSession) {
    // The byte order mark alone makes the file count as damaged. Operations that need no session
    // go on working, and a login replaces the file without having to understand it.
    put_file(session_file, "\xEF\xBB\xBF" + session);
    EXPECT_EQ(call("session"), "账户状态损坏，请重新登录");
    server.expect("GET /api/announcements", {200, "[]"});
    EXPECT_EQ(call("announcements"), "[]");
    server.expect("POST /api/auth/login", {200, session});
    // The answer holds the customer but leaves out the token, which goes only into the file.
    EXPECT_EQ(call("login"), R"({"customer":{"id":"c1"}})");
    EXPECT_EQ(content_of(session_file), must(Json::parse(session)).pretty());

    put_file(session_file, "{}");
    EXPECT_EQ(call("logout"), R"({"ok":true})");
    EXPECT_EQ(content_of(session_file), "null");
}

TEST_F(Workbench, AKeyIsStoredUnseenAndServesOnlyItsCustomer) {
    EXPECT_EQ(error_of(load_workbench_saved_key(folder)), "请先在账户页创建调用 Key");
    put_file(key_file, "{}");
    EXPECT_EQ(error_of(load_workbench_saved_key(folder)), "调用 Key 状态损坏，请联系运营查证");

    // The service wraps the key in an object of its own. The caller learns just that a key is
    // configured and for which models; the file also records the customer it belongs to.
    server.expect("POST /api/model-account/api-keys", {200, R"({"key":{"key":"sk"}})"});
    EXPECT_EQ(call("managedCreateKey", R"({"models":["b","a"]})"_json), R"({"configuredKey":true,"models":["b","a"]})");
    EXPECT_EQ(content_of(key_file), R"({"customer_id":"c1","key":"sk","models":["b","a"]})"_json.pretty());
    EXPECT_EQ(call("localKey"), R"({"configured":true,"models":["b","a"]})");

    // Changes the signed-in customer from c1 to c2 under a stored key. Loading the key is then an
    // error, whereas "localKey" merely reports that none is configured.
    put_file(session_file, replace_all(session, "c1", "c2"));
    EXPECT_EQ(error_of(load_workbench_saved_key(folder)), "调用 Key 属于另一账户，请先配置当前账户");
    EXPECT_EQ(call("localKey"), R"({"configured":false,"models":[]})");
    put_file(session_file, "null");
    EXPECT_EQ(error_of(load_workbench_saved_key(folder)), "请先登录工作台");
}

TEST_F(Workbench, FilesThatCannotBeUsedAreReported) {
    // Putting a file below it turns key.json into a directory, which cannot be overwritten. By
    // then the service has already made the key, hence the advice to check the remote result.
    put_file(key_file / "in the way", "");
    server.expect("POST /api/api-key", {200, R"({"key":{"key":"sk"}})"});
    EXPECT_EQ(call("createKey", R"({"models":[]})"_json), "无法保存账户状态，请查证远端结果");

    // The file has to go first, so that a directory can take its name.
    must(platform::remove_file(session_file));
    put_file(session_file / "in the way", "");
    EXPECT_EQ(call("login"), "无法读取账户状态");

    // Now the folder itself is a plain file, so even logging out has nowhere to write.
    must(platform::remove_tree(folder));
    put_file(folder, "");
    EXPECT_EQ(call("logout"), "无法创建账户目录");
}

TEST_F(Workbench, TheLockIsHeldWhileTheServiceIsAsked) {
    // Runs while the command is waiting for its reply, the one moment at which the lock must be
    // taken. The 500 makes the operation fail, so the check after the call also shows that a
    // failure releases the lock.
    server.expect_with("GET /api/orders", [](const Request&) {
        EXPECT_EQ(error_of(try_account_operation_lock()), "账户操作正在进行，请稍后配置");
        return Reply{500};
    });
    call("orders");
    EXPECT_TRUE(try_account_operation_lock());
}

} // namespace
} // namespace helmwise::test
