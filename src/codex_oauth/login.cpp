#include "codex_oauth/login.h"

#include "base/digest.h"
#include "base/encoding.h"
#include "base/fatal.h"
#include "base/url.h"
#include "codex_accounts/token_client.h"
#include "codex_oauth/callback_listener.h"
#include "codex_oauth/form.h"
#include "net/external_url.h"
#include "platform/random.h"
#include "settings/settings.h"

namespace helmwise {
namespace {

/// One attempt's one-time values, which are never written anywhere.
struct OAuthLoginSession {
    std::string code_verifier;
    std::string code_challenge;
    std::string state;
    std::string redirect_uri;
    platform::Listener listener;
};

struct TokenResponse {
    std::string id_token;
    std::string access_token;
    std::string refresh_token;

    void describe(Fields& fields) {
        fields.required("id_token", id_token);
        fields.required("access_token", access_token);
        fields.required("refresh_token", refresh_token);
    }
};

Result<std::string> random_text(std::size_t bytes) {
    return to_base64url(TRY(explain(platform::random_bytes(bytes), "生成登录随机数失败：{}")));
}

Result<OAuthLoginSession> prepare_oauth_login() {
    auto listener = TRY(bind_oauth_callback_listener());
    const auto verifier = TRY(random_text(64));
    const auto state = TRY(random_text(32));
    return OAuthLoginSession{
        .code_verifier = verifier,
        .code_challenge = to_base64url(sha256(verifier)),
        .state = state,
        .redirect_uri = fmt::format("http://localhost:{}{}", listener.port(), OAUTH_CALLBACK_PATH),
        .listener = std::move(listener),
    };
}

Result<std::string> build_authorize_url(const OAuthLoginSession& session) {
    const auto endpoint = Url::parse(settings::codex_auth_origin() + "/oauth/authorize");
    if (!endpoint)
        return fail("拼装登录地址失败：{} 不是有效的地址", settings::codex_auth_origin());
    const auto query = encode_form_pairs({
        {"response_type", "code"},
        {"client_id", settings::codex_oauth_client_id()},
        {"redirect_uri", session.redirect_uri},
        {"code_challenge", session.code_challenge},
        {"code_challenge_method", "S256"},
        {"state", session.state},
        {"scope", "openid profile email offline_access api.connectors.read api.connectors.invoke"},
        {"id_token_add_organizations", "true"},
        {"codex_cli_simplified_flow", "true"},
        {"originator", "codex_cli_rs"},
    });
    return fmt::format("{}?{}", endpoint->text, query);
}

Result<CodexTokens> exchange_authorization_code(std::string_view code, const OAuthLoginSession& session) {
    const auto form = encode_form_pairs({
        {"grant_type", "authorization_code"},
        {"client_id", settings::codex_oauth_client_id()},
        {"code", code},
        {"redirect_uri", session.redirect_uri},
        {"code_verifier", session.code_verifier},
    });
    const TokenRequest request{"登录", "application/x-www-form-urlencoded", form, session.code_verifier};
    const auto grant = parse_json<TokenResponse>(TRY(request_tokens(request)));
    if (!grant)
        return fail("登录服务返回的内容无法识别，请稍后重试。");
    CodexTokens tokens{
        .access_token = grant->access_token, .id_token = grant->id_token, .refresh_token = grant->refresh_token};
    if (!tokens.are_complete())
        return fail("登录服务没有返回完整令牌，请重新登录。");
    return tokens;
}

Result<CodexAuthFile> auth_file_from_token_grant(CodexTokens tokens) {
    const auto account_id = TRY(account_id_from_id_token(tokens.id_token));
    if (!account_id)
        return fail("登录成功了，但令牌里没有账号标识，无法把这个账号存进账号库。");
    tokens.account_id = *account_id;
    return CodexAuthFile{.auth_mode = std::string(chatgpt_auth_mode), .tokens = std::move(tokens)};
}

} // namespace

Result<CodexAccountAddResult> start_codex_oauth_login(const Channel<OAuthLoginProgress>& on_progress) {
    auto session = TRY(prepare_oauth_login());
    const auto url = TRY(build_authorize_url(session));
    on_progress.send({url});
    TRY(open_external_url(url, "登录地址"));

    const auto wait = [&] { return wait_for_oauth_callback(std::move(session.listener), session.state); };
    const auto code = TRY(run_guarded("登录等待被中断：{}", wait));
    const auto tokens = TRY(exchange_authorization_code(code, session));
    return store_codex_account(TRY(auth_file_from_token_grant(tokens)));
}

} // namespace helmwise
