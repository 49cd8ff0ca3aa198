#include "codex_accounts/token_refresh.h"

#include "base/text.h"
#include "base/time.h"
#include "codex_accounts/token_client.h"
#include "settings/settings.h"
#include "storage/user_folders.h"

namespace helmwise {
namespace {

struct RefreshResponse {
    std::optional<std::string> id_token;
    std::optional<std::string> access_token;
    std::optional<std::string> refresh_token;

    void describe(Fields& fields) {
        fields.optional("id_token", id_token);
        fields.optional("access_token", access_token);
        fields.optional("refresh_token", refresh_token);
    }
};

/// Codex renews the tokens in auth.json itself, even while an API key goes first: a rotated refresh token would sign
/// it out. Another person of the same workspace may be signed in there.
bool is_in_codex_auth_file(const Path& auth_path, const CodexAccount& account) {
    const auto login = read_codex_auth_file(auth_path).value_or(std::nullopt);
    if (!login)
        return false;
    const auto owner = codex_identity_from_tokens(login->tokens);
    return owner && is_same_sign_in(*owner, account.identity);
}

Result<std::string> stored_refresh_token(const Path& path, std::string_view account_id) {
    const auto store = TRY(load_codex_account_store(path));
    const auto account = TRY(find_codex_account(store, account_id));
    if (is_in_codex_auth_file(TRY(codex_auth_path()), account))
        return fail("这个账号正在被官方 Codex 使用，它会自己续期，不需要在这里刷新。");
    if (const auto token = non_blank(account.tokens.refresh_token))
        return *token;
    return fail("这个账号没有刷新令牌，没法续期，请重新登录一次。");
}

std::string build_refresh_request_body(std::string_view refresh_token) {
    return Json(Json::Object{{"grant_type", "refresh_token"},
                             {"client_id", settings::codex_oauth_client_id()},
                             {"refresh_token", refresh_token}})
        .compact();
}

/// The answer has an access token, and no token that is blank. An account whose refresh token the service will never
/// take again is marked, so that no switch puts it into Codex.
Result<RefreshResponse> request_refresh(const Path& path, std::string_view account_id,
                                        const std::string& refresh_token) {
    const TokenRequest request{"刷新", "application/json", build_refresh_request_body(refresh_token), refresh_token};
    TokenRefusal refusal;
    const auto answer = request_tokens(request, &refusal);
    if (!answer && refusal.spends_refresh_token) {
        TRY(mark_signed_out(path, account_id));
        return fail(
            "登录服务不再接受这个账号的刷新令牌（HTTP {}）：它已用过、已过期或已被撤销。这个账号的登录已经失效，请点「添加账号」，用它重新登录一次。",
            refusal.status);
    }
    auto response = parse_json<RefreshResponse>(TRY(answer));
    if (!response)
        return fail("刷新服务返回的内容无法识别，请稍后重试。");
    for (auto* token : {&response->id_token, &response->access_token, &response->refresh_token})
        if (*token && is_blank(**token))
            token->reset();
    if (!response->access_token)
        return fail("刷新服务没有返回新的访问令牌，请重新登录这个账号。");
    return response;
}

/// The identity stays as it is stored, whatever the new id_token claims.
Result<CodexAccount> apply_refresh_response(CodexAccount account, const RefreshResponse& response) {
    if (response.id_token) {
        const auto owner = TRY(account_id_from_id_token(*response.id_token));
        if (owner && owner != account.identity.account_id)
            return fail("刷新回来的凭据属于另一个账号，已放弃这次刷新。");
    }
    auto& tokens = account.tokens;
    tokens.access_token = *response.access_token;
    tokens.id_token = response.id_token.value_or(tokens.id_token);
    tokens.refresh_token = response.refresh_token.value_or(tokens.refresh_token);

    const auto now = unix_seconds();
    // The service has taken the refresh token, so the login is not spent.
    account.signed_out_at_unix.reset();
    account.last_refresh = format_utc(now);
    account.updated_at_unix = static_cast<std::int64_t>(now);
    return account;
}

/// Loads the store again, for it may have changed during the request. An account deleted meanwhile stays deleted.
Result<CodexAccount> store_refreshed_tokens(const Path& path, std::string_view account_id,
                                            const RefreshResponse& response) {
    const auto lock = lock_codex_account_store();
    // The rotated token is kept even in an older copy of the store, which the next read for the user names.
    auto store = TRY(load_codex_account_store(path, Reader::background));
    const auto stored = TRY(find_codex_account(store, account_id));
    auto refreshed = TRY(apply_refresh_response(stored, response));
    upsert_codex_account(store.accounts, refreshed);
    TRY(save_codex_account_store(path, store));
    return refreshed;
}

} // namespace

Result<CodexAccountRefreshResult> refresh_codex_account(std::string account_id) {
    account_id = std::string(trim(account_id));
    if (account_id.empty())
        return fail("没有指定要续期的账号。");

    const auto path = TRY(codex_accounts_path());
    const auto refresh_token = TRY(stored_refresh_token(path, account_id));
    const auto response = TRY(request_refresh(path, account_id, refresh_token));
    const auto account = TRY(store_refreshed_tokens(path, account_id, response));
    return CodexAccountRefreshResult{summarize_codex_account(account, false), response.refresh_token.has_value()};
}

} // namespace helmwise
