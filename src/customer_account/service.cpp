#include "customer_account/service.h"

#include "base/text.h"
#include "net/endpoints.h"
#include "net/http.h"

namespace helmwise {

AccountServiceError account_error_message(std::optional<std::string> code, const std::optional<std::string>& message,
                                          int status) {
    AccountServiceError error(fmt::format("账户操作未完成（HTTP {}）。", status), std::move(code));
    if (const auto text = message.and_then(non_blank))
        error.message = *text;
    else if (error.ends_session())
        error.message = "登录状态已失效，请重新登录。";
    else if (error.code == "RATE_LIMITED")
        error.message = "尝试次数过多，请稍后再试。";
    return error;
}

Result<std::string_view> checked_project_slug(std::string_view text) {
    if (!is_project_slug(trim(text)))
        return fail("项目标识无效，请重新配置客户端。");
    return trim(text);
}

Result<AccountReply> post_to_account_service(const AccountRequest& request) {
    const auto origin = TRY(resolve_portal_origin(request.portal_origin));
    const auto slug = TRY(checked_project_slug(request.project_slug));
    const HttpRequest post{.method = "POST",
                           .url = customer_account_url(origin, slug, request.action),
                           .headers = {{"Origin", origin}, {"Content-Type", "application/json"}},
                           .bearer_token = request.token,
                           .body = request.body.transform(&Json::sorted).transform(&Json::compact),
                           .body_is_secret = true};
    const auto client = TRY(explain(HttpClient::create({.total_limit = request.limit}), "初始化账户连接失败：{}"));
    auto response = TRY(explain(client.send(post), "连接账户服务失败：{}"));
    auto body = TRY(explain(response.read_body(), "读取账户响应失败：{}"));
    return AccountReply{response.status(), response.is_success(), std::move(body)};
}

} // namespace helmwise
