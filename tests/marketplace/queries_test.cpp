/*
 * Runs the marketplace commands against a scripted server and compares both the tidied answers and
 * the wording of errors. Each Query pairs a command with the path it must request;
 * Marketplace::ask scripts one reply for that path, calls the command and hands its result back.
 * Because ask also inspects the newest request, a call made through it has to reach the server.
 * The last test calls the commands directly, since its input is refused and no reply is scripted.
 */
#include "kit/calls.h"
#include "kit/server.h"
#include "marketplace/commands.h"

namespace helmwise::test {
namespace {

using enum Reply::Fault;

struct Query {
    std::string command, path;
};

const Query marketplace{"query_marketplace", "/api/redemption/workbuddy/client-marketplace"};
const Query ticker{"query_client_ticker", "/api/client/ticker"};
const Query reward{"query_registration_reward", "/api/client/registration-reward"};
const Query support{"query_client_support", "/api/client/support"};
const Query entries{"query_client_entries", "/api/client/entries"};

struct Marketplace : Profile {
    Server server;
    Commands commands{register_marketplace_commands};

    // The local origin with its trailing slash has to lead to dev.zarv.example, or the scripted
    // reply is never matched. The slug is padded with spaces, which must not make a query fail.
    Result<Json> ask(const Query& query, Reply reply) {
        server.expect("GET dev.zarv.example" + query.path, std::move(reply));
        auto answer = commands.call(
            query.command, R"({"portalOrigin":"http://127.0.0.1:13700/","projectSlug":" workbuddy-e6677369 "})"_json);
        // The Origin header names the portal that was resolved, not the local address that was
        // passed in, and no token goes along.
        EXPECT_EQ(server.requests().back().header("origin"), "https://dev.zarv.example");
        EXPECT_EQ(server.requests().back().header("authorization"), std::nullopt);
        return answer;
    }
};

// Leaves out "enabled", so a product made here also shows that a missing flag counts as true.
Json product(std::string_view id, int position, std::string_view url = "https://a.example") {
    return Json::Object{{"id", id},   {"title", "t"},         {"description", "d"},  {"priceLabel", "p"},
                        {"url", url}, {"showInTicker", true}, {"showAsCard", false}, {"position", position}};
}

TEST_F(Marketplace, LinksAreFilteredAndKeepTheirOrderWithinAPosition) {
    // Dropped from the answer: this one for its flag, "ftp" for its scheme and "none" for its
    // empty address.
    auto disabled = product("off", 1);
    disabled.set("enabled", false);
    // By position the rest sort as a (-1), b (0), then c and d (both 3). c is offered before d, so
    // "abcd" comes out only if the sort is stable.
    const Json::Array offered{
        product("c", 3), product("a", -1, " https://a.example "), product("d", 3),       product("b", 0),
        disabled,        product("ftp", 1, "ftp://a.example"),    product("none", 1, "")};
    const auto links = must(ask(marketplace, {.body = Json(Json::Object{{"productLinks", offered}}).compact()}));

    std::string order;
    for (const auto& link : *links.array())
        order += *link["id"].text();
    EXPECT_EQ(order, "abcd");
    // The address passes the filter despite its spaces, yet is handed on with them. Fields the
    // service left out are filled in: an empty imageUrl, a default channel, nulls and enabled as
    // true.
    EXPECT_EQ(links.array()->at(0).compact(),
              R"({"id":"a","title":"t","description":"d","priceLabel":"p","imageUrl":"","url":" https://a.example ",)"
              R"("channel":"xianyu","targetClient":null,"projectName":null,"enabled":true,"showInTicker":true,)"
              R"("showAsCard":false,"position":-1})");
}

// Structures may also arrive as arrays, their fields in order. In the first entries row the
// repeated "codex" keeps its first place but takes its last value, false, while "claude" and the
// capitalised "Codex" are dropped. The channels are read under the snake-case key only; the
// camel-case one is ignored. The reward is the largest unsigned 64-bit number and must not be
// rounded through a double.
TEST_F(Marketplace, AnswersAreTidied) {
    // In the support row numbers of 5 to 12 digits pass: "1234" (4), "1234567890123" (13) and "
    // 12345" with its space are dropped. A blank label gets the default one. The list ends after
    // four groups, so "g" is missing although it is valid.
    const std::tuple<Query, std::string, std::string> cases[] = {
        {marketplace, "{}", "[]"},
        {ticker, R"({"text":"\u3000你好 "})", R"("你好")"},
        {ticker, "[]", R"("")"},
        {reward, R"({"points":18446744073709551615,"more":1})", "18446744073709551615"},
        {support,
         R"({"groups":[["a","1234"],[" ","12345"],["b"," 12345"],[" c ","123456789012"],["d","1234567890123"],)"
         R"(["e","11111"],["f","22222"],["g","33333"]]})",
         R"([{"label":"QQ 群","number":"12345"},{"label":" c ","number":"123456789012"},)"
         R"({"label":"e","number":"11111"},{"label":"f","number":"22222"}])"},
        {entries, R"([[["codex",true],["claude",true],["workbuddy",true],["codex",false],["Codex",true]]])",
         R"({"entries":[{"clientId":"codex","visible":false},{"clientId":"workbuddy","visible":true}]})"},
        {entries, R"({"marketplace_channels":[true,false]})",
         R"({"entries":[],"marketplaceChannels":{"personalShop":true,"xianyu":false}})"},
        {entries, R"({"marketplaceChannels":[true,false]})", R"({"entries":[]})"},
    };
    for (const auto& [query, body, answer] : cases)
        EXPECT_EQ(must(ask(query, {.body = body})).compact(), answer);
}

TEST_F(Marketplace, EachQueryWordsItsOwnFailures) {
    const std::tuple<Query, std::string, std::string, std::string> cases[] = {
        {marketplace, "商品服务", "连接商品服务失败：", "读取商城响应失败："},
        {ticker, "提示服务", "连接提示服务失败：", "读取提示响应失败："},
        {reward, "注册奖励服务", "读取注册奖励失败：", "注册奖励服务返回了无法识别的内容。"},
        {support, "客服群服务", "连接客服群服务失败：", "读取客服群响应失败："},
        {entries, "入口配置服务", "连接入口配置服务失败：", "读取入口配置失败："},
    };
    // Four stages can fail: no answer, a body cut short, a refusing status and a body that is not
    // JSON. The first two are compared by their beginning because a cause may follow. For the
    // reward a cut body and an unreadable one share the same text.
    for (const auto& [query, service, not_sent, not_read] : cases) {
        EXPECT_THAT(error_of(ask(query, {.fault = hang_up})), StartsWith(not_sent));
        EXPECT_THAT(error_of(ask(query, {.body = "{  }", .fault = cut_body})), StartsWith(not_read));
        EXPECT_EQ(error_of(ask(query, {404, "{}"})), service + "返回 HTTP 404");
        EXPECT_EQ(error_of(ask(query, {200, "<html>"})), service + "返回了无法识别的内容。");
    }
    // Both the status and the body are bad here, which shows what is looked at first: the reward
    // query reports the status, the ticker query the failed read.
    const Reply broken_refusal{.status = 500, .body = "{  }", .fault = cut_body};
    EXPECT_EQ(error_of(ask(reward, broken_refusal)), "注册奖励服务返回 HTTP 500");
    EXPECT_THAT(error_of(ask(ticker, broken_refusal)), StartsWith("读取提示响应失败："));
}

TEST_F(Marketplace, ABadSlugOrOriginSendsNothing) {
    // The empty origin is invalid too, so this message also fixes the order: the slug is checked
    // before the origin.
    EXPECT_EQ(error_of(commands.call("query_marketplace", R"({"projectSlug":"a/b","portalOrigin":""})"_json)),
              "项目标识只能包含小写字母、数字和连字符。");
    EXPECT_EQ(error_of(commands.call("query_client_ticker", R"({"portalOrigin":"https://a.example"})"_json)),
              "兑换数据来源无效，请选择正式站或测试站。");
}

} // namespace
} // namespace helmwise::test
