#include "customer_account/access.h"

#include "base/text.h"
#include "customer_account/service.h"

namespace helmwise {

Result<CustomerAccountAccess> request_customer_account_access(const std::string& portal_origin,
                                                              const std::string& project_slug,
                                                              const std::optional<Json>& selection) {
    const auto session = TRY(require_customer_session());
    AccountRequest request{portal_origin, project_slug, "access"};
    if (selection)
        request.body = Json::Object{{"selection", *selection}};
    return send_in_session<CustomerAccountAccess>(session, request);
}

Result<CustomerKeyLink> link_customer_account_key(const std::string& portal_origin, const std::string& project_slug,
                                                  const std::string& customer_key) {
    if (is_blank(customer_key))
        return fail("本机还没有可绑定的服务密钥，请先兑换或配置客户端。");
    const auto session = TRY(require_customer_session());
    const Json body = Json::Object{{"customerKey", trim(customer_key)}};
    return send_in_session<CustomerKeyLink>(session, {portal_origin, project_slug, "link", body});
}

} // namespace helmwise
