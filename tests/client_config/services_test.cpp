/*
 * Runs the commands that talk to the gateway and the portal against scripted replies, checking
 * both what was sent and what came back. Each test first connects a client or stores a customer
 * session, since the commands report an error without them. The replies are queued before the call
 * that uses them, and the last recorded request is then read for its headers and body.
 */
#include "client_config/connections.h"
#include "customer_account/session.h"
#include "kit/server.h"
#include "storage/atomic_file.h"

namespace helmwise::test {
namespace {

// Names codex as its target even where a test requests it for workbuddy, which shows the two
// sources apart.
const Reply access{.body = R"({"success":true,"data":{"key":"sk-access","keyHint":"sk-…","model":"m","gatewayUrl":"",
    "expiresAt":"soon","projectSlug":"codex","targetClient":"codex"}})"};

struct Services : Connections {
    Server server;

    // The origin ends in a slash here, while the Origin header and the addresses built from it
    // must come out without a doubled or trailing one.
    Result<Json> ask_about(std::string command, std::string_view slug) const {
        return commands.call(std::move(command),
                             Json::Object{{"portalOrigin", "https://dev.zarv.example/"}, {"projectSlug", slug}});
    }
};

TEST_F(Services, EachClientIsTestedInItsOwnProtocol) {
    EXPECT_FALSE(commands.call("test_connection", client("codex")));
    // Only codex is connected, yet three ids are tested below: the id picks the path and the reply
    // format, while address, key and model come from this one connection.
    must(connect("codex"));
    // Sparse answers count as success: an incomplete response, a null content and an empty content
    // list.
    const std::tuple<std::string_view, std::string, std::string> cases[] = {
        {"codex", "responses", R"({"object":"response","status":"incomplete"})"},
        {"workbuddy", "chat/completions", R"({"choices":[{"message":{"content":null}}]})"},
        {"claude-code", "messages", R"({"type":"message","content":[]})"},
    };
    for (const auto& [id, path, reply] : cases) {
        server.expect("POST gw.example/v1/" + path, {.body = reply});
        EXPECT_EQ(must(commands.call("test_connection", client(id)))["model"], "large");
        EXPECT_EQ(server.requests().back().header("authorization"), "Bearer sk-secret");
        EXPECT_EQ(must(Json::parse(server.requests().back().body))["model"], "large");

        // Status 200 alone is not enough, because a web page in place of the protocol's JSON has
        // to fail.
        server.expect("POST gw.example/v1/" + path, {.body = "<html>Welcome</html>"});
        EXPECT_THAT(error_of(commands.call("test_saved_client", client(id))), StartsWith("模型测试失败（HTTP 200）"));
    }
    // The server echoes the key, and the message shown must carry *** in its place.
    server.expect("POST /v1/responses", {.status = 401, .body = R"({"error":{"message":"bad key sk-secret"}})"});
    EXPECT_EQ(error_of(commands.call("test_connection", client("codex"))), "模型测试失败（HTTP 401）：bad key ***");
}

TEST_F(Services, AProjectIsResolvedAndItsAccessBecomesAProfile) {
    EXPECT_EQ(error_of(ask_about("resolve_project", "../x")), "项目标识无效，请重新配置客户端。");
    server.expect("GET dev.zarv.example/api/redemption/p-1", {.body = R"({"success":true,"data":{"name":"P"}})"});
    EXPECT_EQ(must(ask_about("resolve_project", "p-1")), R"({"name":"P"})"_json);
    EXPECT_EQ(server.requests().back().header("origin"), "https://dev.zarv.example");

    // Has to run before the session is stored, as it expects the refusal for a missing login.
    EXPECT_EQ(error_of(ask_about("validate_credential", "codex")), "尚未登录账户。");
    must(store_customer_session({"id", "a@b", "token", ""}));
    server.expect("POST /api/customer/codex/account/access", access);
    const auto profile = must(ask_about("validate_credential", "codex"));
    EXPECT_EQ(profile["apiBase"], "https://dev.zarv.example/api/customer/codex/v1");
    // The profile goes into planning unchanged, so the two commands must agree on its fields.
    EXPECT_TRUE(
        commands.call("plan_changes", Json::Object{{"profile", profile}, {"selectedClients", Json::Array{"codex"}}}));
}

TEST_F(Services, TheBillingAccountIsInferredFromAConnectedClient) {
    EXPECT_EQ(error_of(commands.call("query_account")), "尚未保存计费账户，请先完成一次客户端配置。");
    must(connect("workbuddy", connection_to("https://dev.zarv.example/api/customer/workbuddy/v1")));
    // Written after connecting, because connecting saves this file itself. The workbuddy slug must
    // then come from the connected client's address.
    put_file(own_data / "account.json", "damaged");
    must(store_customer_session({"id", "a@b", "token", ""}));

    server.expect("POST dev.zarv.example/api/customer/workbuddy/account/access", access);
    server.expect("POST dev.zarv.example/api/customer/workbuddy/account/session",
                  {.body = R"({"success":true,"data":{"email":"a@b","sessionExpiresAt":"","totalRecharged":"0",
                      "totalRevoked":"0","wallet":{"balance":"1.50","reservedAmount":"0.0","totalAmount":"2"}}})"});
    // Joins both replies: validUntil is the access reply's expiresAt, the credits are the wallet's
    // balance and reservedAmount, and lists that neither reply holds come out empty.
    EXPECT_EQ(must(commands.call("query_account")),
              R"({"targetClient":"codex","availableCredits":"1.50","reservedCredits":"0.0","status":"active",
                  "validUntil":"soon","model":"m","keyHint":"sk-…","packages":[],"usageHistory":[],
                  "rechargeHistory":[],"pricingRules":[],"clientProductLinks":[]})"_json);
    EXPECT_EQ(json_in(own_data / "account.json")["preferredClient"], "workbuddy");
}

/// The older copy is said once, and taken: what another connected client suggests writes over neither.
TEST_F(Services, ADamagedBillingAccountIsRestoredAndSaidSo) {
    must(connect("workbuddy", connection_to("https://dev.zarv.example/api/customer/workbuddy/v1")));
    const auto billing = own_data / "account.json";
    // The copy differs from the saved account in its slug alone, so the slug tells which one was
    // taken.
    auto older = json_in(billing);
    older.set("projectSlug", "older");
    put_file(backup_path_for(billing), older.compact());
    put_file(billing, "damaged");

    EXPECT_THAT(error_of(commands.call("query_account")), StartsWith("账户信息已损坏，已换回较早的副本"));
    EXPECT_EQ(json_in(billing)["projectSlug"], "older");
}

} // namespace
} // namespace helmwise::test
