#include "customer_account/wallet.h"

#include "base/text.h"
#include "customer_account/service.h"

namespace helmwise {
namespace {

/// What passes needs no escaping in a query.
bool is_wallet_cursor(std::string_view text) {
    return text.size() == 36 && std::ranges::all_of(text, [](char c) { return c == '-' || is_hex_digit(c); });
}

} // namespace

Result<CustomerAccountOverview> request_customer_account_overview(const std::string& portal_origin,
                                                                  const std::string& project_slug,
                                                                  const std::optional<std::string>& wallet_cursor) {
    const auto session = TRY(require_customer_session());
    if (wallet_cursor && !is_wallet_cursor(*wallet_cursor))
        return fail("钱包分页参数无效，请刷新后重试。");
    const auto action = wallet_cursor ? "session?walletCursor=" + *wallet_cursor : "session";
    return send_in_session<CustomerAccountOverview>(session, {portal_origin, project_slug, action});
}

Result<CustomerPointsRecharge> recharge_customer_account_points(const std::string& portal_origin,
                                                                const std::string& project_slug,
                                                                const std::string& code) {
    if (is_blank(code))
        return fail("请输入积分充值码。");
    const auto session = TRY(require_customer_session());
    const Json body = Json::Object{{"code", trim(code)}};
    return send_in_session<CustomerPointsRecharge>(session, {portal_origin, project_slug, "recharge", body});
}

Result<> set_customer_billing_preference(const std::string& portal_origin, const std::string& project_slug,
                                         const std::string& usage_mode, bool allow_points_fallback) {
    if (!is_one_of(usage_mode, {"subscription", "points", "auto"}))
        return fail("使用方式无效");
    const auto session = TRY(require_customer_session());
    const Json body = Json::Object{{"allowPointsFallback", allow_points_fallback}, {"usageMode", usage_mode}};
    TRY(send_in_session<Json>(session, {portal_origin, project_slug, "billing-preference", body}));
    return {};
}

} // namespace helmwise
