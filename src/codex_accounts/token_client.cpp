#include "codex_accounts/token_client.h"

#include "base/record.h"
#include "base/text.h"
#include "codex_accounts/env_proxy.h"
#include "net/http.h"
#include "net/proxy.h"
#include "settings/settings.h"

namespace helmwise {
namespace {

/// The service has two forms: a code in "error" beside a description, or an object with both.
struct ErrorBody {
    std::optional<Json> error;
    std::optional<std::string> error_description;

    void describe(Fields& fields) {
        fields.optional("error", error);
        fields.optional("error_description", error_description);
    }
};

/// The first variable that is set decides, even when it is blank.
std::optional<std::string> environment_proxy() {
    for (const auto* name : {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy", "HTTP_PROXY", "http_proxy"})
        if (const auto value = platform::environment_text(name))
            return non_blank(*value);
    return std::nullopt;
}

Result<HttpClient> build_token_client(std::string_view label) {
    const auto proxy = environment_proxy().or_else(read_codex_env_proxy).and_then(parse_proxy_address);
    return explain(HttpClient::create({.total_limit = 30s, .proxy = proxy}), "初始化{}连接失败：{}", label);
}

/// The code of a refusal, as a text in "error" or the "code" of an object there.
const std::string* code_of(const Json& error) {
    return error.text() ? error.text() : error["code"].text();
}

/// Codex signs the login out on the first three, which it gets when the token was used, has expired or was revoked;
/// "invalid_grant" is what OAuth says for any of them.
bool spends_refresh_token(int status, std::string_view body) {
    const auto error = parse_json<ErrorBody>(body).value_or(ErrorBody{}).error.value_or(Json());
    const auto* code = code_of(error);
    return status >= 400 && status < 500 && code &&
           is_one_of(trim(*code),
                     {"refresh_token_reused", "refresh_token_expired", "refresh_token_invalidated", "invalid_grant"});
}

std::string describe_token_error(int status, std::string_view body, std::string_view secret) {
    const auto refusal = parse_json<ErrorBody>(body).value_or(ErrorBody{});
    const auto error = refusal.error.value_or(Json());

    const auto* code = code_of(error);
    if (code && equals_ignore_ascii_case(trim(*code), "unsupported_country_region_territory"))
        return fmt::format(
            "登录服务按网络出口地区拒绝了这次请求（HTTP {}）：当前网络不在它支持的地区，请配置可用的代理后重试。",
            status);

    const auto* message = error["message"].text();
    const auto detail = non_blank(message && !message->empty() ? *message : refusal.error_description.value_or(""));
    if (!detail)
        return fmt::format("登录服务拒绝了这次请求（HTTP {}），请稍后重试。", status);
    return fmt::format("登录服务拒绝了这次请求（HTTP {}）：{}", status,
                       take_characters(replace_all(*detail, secret, "***"), 200));
}

} // namespace

Result<std::string> request_tokens(const TokenRequest& request, TokenRefusal* refused) {
    const HttpRequest post{
        .method = "POST",
        .url = settings::codex_auth_origin() + "/oauth/token",
        .headers = {{"Content-Type", request.content_type}, {"Accept", "application/json"}},
        .body = request.body,
        .body_is_secret = true,
    };
    const auto client = TRY(build_token_client(request.label));
    auto response = TRY(explain(client.send(post), "连接登录服务失败，请检查网络或代理设置后重试：{}"));
    auto body = response.read_body().value_or("");
    if (!response.is_success()) {
        TokenRefusal refusal{response.status(), describe_token_error(response.status(), body, request.secret),
                             spends_refresh_token(response.status(), body)};
        auto message = refusal.message;
        if (refused)
            *refused = std::move(refusal);
        return std::unexpected(std::move(message));
    }
    return body;
}

} // namespace helmwise
