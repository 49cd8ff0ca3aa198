#include "customer_account/commands.h"

#include "customer_account/access.h"
#include "customer_account/authentication.h"
#include "customer_account/wallet.h"

namespace helmwise {
namespace {

auto query_customer_account_access(const std::string& portal_origin, const std::string& project_slug) {
    return request_customer_account_access(portal_origin, project_slug);
}

auto configure_customer_service_access(const std::string& portal_origin, const std::string& project_slug,
                                       const Json& selection) {
    return request_customer_account_access(portal_origin, project_slug, selection);
}

} // namespace

void register_customer_account_commands(CommandTable& table) {
    // A command that asks the service begins by saying where.
    const auto remote = [&](const char* name, auto function, auto... keys) {
        table.async(name, function, "portalOrigin", "projectSlug", keys...);
    };
    table.sync("read_customer_session", read_customer_session);
    remote("request_customer_email_code", request_customer_email_code, "email", "purpose");
    remote("register_customer_account", register_customer_account, "email", "code", "password");
    remote("reset_customer_account_password", reset_customer_account_password, "email", "code", "password");
    remote("login_customer_account", login_customer_account, "email", "password");
    remote("logout_customer_account", logout_customer_account);
    remote("query_customer_account", request_customer_account_overview, "walletCursor");
    remote("recharge_customer_account_points", recharge_customer_account_points, "code");
    remote("set_customer_billing_preference", set_customer_billing_preference, "usageMode", "allowPointsFallback");
    remote("query_customer_account_access", query_customer_account_access);
    remote("configure_customer_service_access", configure_customer_service_access, "selection");
    remote("link_customer_account_key", link_customer_account_key, "customerKey");
}

} // namespace helmwise
