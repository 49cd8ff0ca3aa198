#include "client_config/projects.h"

#include "base/text.h"
#include "client_config/planning.h"
#include "customer_account/access.h"
#include "customer_account/service.h"
#include "customer_account/wallet.h"
#include "net/endpoints.h"
#include "net/http.h"
#include "settings/settings.h"

namespace helmwise {
namespace {

std::optional<BillingContext> infer_billing_context(ClientKind client) {
    const auto adapter = new_client_config_adapter(client);
    const auto gateway = adapter ? (*adapter)->read_config_state().value_or(std::nullopt) : std::nullopt;
    if (!gateway || gateway->api_base.empty())
        return std::nullopt;
    const bool on_development_site = gateway->api_base.starts_with(settings::development_portal_origin()) ||
                                     gateway->api_base.starts_with("http://127.0.0.1:13700/v1");
    return BillingContext{
        std::string(id_of(client)),
        on_development_site ? settings::development_portal_origin() : settings::production_portal_origin(), client};
}

Result<BillingContext> load_or_infer_billing_context() {
    // A file that cannot be read, or whose older copy was just taken, is not one to infer anew and write over.
    if (auto saved = TRY(load_billing_context()))
        return std::move(*saved);
    for (const auto client : {ClientKind::codex, ClientKind::workbuddy, ClientKind::claude}) {
        if (const auto inferred = infer_billing_context(client)) {
            TRY(persist_billing_context(inferred));
            return *inferred;
        }
    }
    return fail("尚未保存计费账户，请先完成一次客户端配置。");
}

} // namespace

Result<BillingAccountOverview> query_account() {
    const auto billing = TRY(load_or_infer_billing_context());
    const auto access = TRY(request_customer_account_access(billing.portal_origin, billing.project_slug));
    const auto overview = TRY(request_customer_account_overview(billing.portal_origin, billing.project_slug));
    return BillingAccountOverview{
        .target_client = access.target_client,
        .available_credits = overview.wallet.balance,
        .reserved_credits = overview.wallet.reserved_amount,
        .valid_until = access.expires_at,
        .model = access.model,
        .key_hint = access.key_hint,
    };
}

Result<ServiceProfile> validate_credential(const std::string& portal_origin, const std::string& project_slug) {
    const auto origin = TRY(resolve_portal_origin(portal_origin));
    const auto access = TRY(request_customer_account_access(origin, project_slug));
    if (is_blank(access.key))
        return fail("账户服务没有返回调用 Key，请先开通这个项目的服务。");

    auto api_base = non_blank(access.gateway_url);
    if (!api_base)
        api_base = gateway_base_url(origin, TRY(resolve_target_client(access.target_client)), trim(project_slug));
    return ServiceProfile{
        .api_key = access.key,
        .api_base = *api_base,
        .models = {access.model},
        .model = access.model,
        .status = "active",
        .expires_at = access.expires_at,
        .project_slug = access.project_slug,
        .portal_origin = origin,
        .target_client = access.target_client,
    };
}

Result<Json> resolve_project(const std::string& portal_origin, const std::string& project_slug) {
    const auto origin = TRY(resolve_portal_origin(portal_origin));
    const auto url = origin + replace_all(settings::project_path(), "{slug}", TRY(checked_project_slug(project_slug)));
    const auto client = TRY(explain(HttpClient::create({.total_limit = 20s}), "初始化项目查询失败：{}"));
    auto response =
        TRY(explain(client.send({.url = url, .headers = {{"Accept", "application/json"}, {"Origin", origin}}}),
                    "连接项目服务失败，请检查网络后重试：{}"));
    auto body = TRY(explain(response.read_body(), "读取项目信息失败：{}"));
    return open_envelope<Json>({response.status(), response.is_success(), std::move(body)});
}

} // namespace helmwise
