#include "kit/stand_in.h"
#include "net/endpoints.h"
#include "net/external_url.h"

namespace helmwise::test {
namespace {

using Addresses = Profile;

const std::string production = "https://portal.zarv.example";
const std::string development = "https://dev.zarv.example";

TEST_F(Addresses, OnlyTheTwoPortalsAreAccepted) {
    EXPECT_EQ(must(resolve_portal_origin("\u3000" + production + "///")), production);
    EXPECT_EQ(must(resolve_portal_origin("http://127.0.0.1:13700/")), development);
    // Only surrounding space and trailing slashes are forgiven. A scheme in capitals or a
    // neighbouring port is refused, and "/" is as empty as "".
    for (const auto* origin : {"", "/", "HTTPS://dev.zarv.example", "http://127.0.0.1:13701"})
        EXPECT_EQ(error_of(resolve_portal_origin(origin)), "兑换数据来源无效，请选择正式站或测试站。");
}

// On the development site only workbuddy keeps its gateway on the site itself: codex goes to
// production, and claude_code to the routing host that claude also gets from production.
TEST_F(Addresses, TheGatewayDependsOnSiteAndClient) {
    using enum ClientKind;
    EXPECT_EQ(gateway_base_url(development, workbuddy, " workbuddy-e6677369 "),
              development + "/api/customer/workbuddy/v1");
    EXPECT_EQ(gateway_base_url(development, claude_code, "x"), "https://route.zarv.example/v1");
    EXPECT_EQ(gateway_base_url(development + "/", codex, "x"), production + "/v1");
    EXPECT_EQ(gateway_base_url(production, claude, "x"), "https://route.zarv.example/v1");
    EXPECT_EQ(customer_account_url("o", "codex-8debbf98", "recharge"), "o/api/customer/codex/account/recharge");
    EXPECT_EQ(replace_default_project_ids("codex-8debbf98/workbuddy-e6677369"), "codex/workbuddy");
}

TEST_F(Addresses, OnlyAWebAddressReachesTheBrowser) {
    const auto browser = StandIn::browser(tools);
    EXPECT_EQ(error_of(open_external_url("shop.example", "商品链接")), "商品链接的地址格式无效。");
    EXPECT_EQ(error_of(open_external_url("file:///C:/x.exe", "商品链接")), "商品链接只允许使用 HTTP 或 HTTPS。");
    // The outer spaces are trimmed, then the quote becomes %22 and the inner space %20. Left as
    // they are, they could end the argument and turn --flag into a switch of the browser.
    must(open_external_url(" https://shop.example/a\" --flag ", "商品链接"));
    EXPECT_THAT(browser.wait_for_starts().at(0).arguments, ElementsAre("https://shop.example/a%22%20--flag"));
}

} // namespace
} // namespace helmwise::test
