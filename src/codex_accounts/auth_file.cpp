#include "codex_accounts/auth_file.h"

#include "base/encoding.h"
#include "base/text.h"
#include "settings/settings.h"
#include "storage/atomic_file.h"
#include "storage/user_folders.h"

namespace helmwise {
namespace {

std::optional<std::string> text_of(const Json& claim) {
    return claim.text() ? std::optional(*claim.text()) : std::nullopt;
}

std::optional<std::string> first_text_of(const Json& claim) {
    return claim.array() && !claim.array()->empty() ? text_of(claim.array()->front()) : std::nullopt;
}

const Json& auth_claims_of(const Json& claims) {
    return claims[settings::auth_claims_namespace()];
}

std::optional<std::string> claimed_account_id(const Json& claims) {
    return non_blank(text_of(auth_claims_of(claims)["chatgpt_account_id"]).value_or(""));
}

std::optional<CodexAuthFile> current_login() {
    const auto path = codex_auth_path();
    return path ? read_codex_auth_file(*path).value_or(std::nullopt) : std::nullopt;
}

} // namespace

bool CodexTokens::are_complete() const {
    return !is_blank(access_token) && !is_blank(id_token) && !is_blank(refresh_token);
}

bool CodexTokens::were_issued_before(const CodexTokens& others) const {
    const auto issued_at = [](std::string_view token) {
        return decode_id_token_claims(token).value_or(Json())["iat"].number();
    };
    const auto time = issued_at(id_token);
    return time && time < issued_at(others.id_token);
}

bool CodexAuthFile::is_official() const {
    return auth_mode == chatgpt_auth_mode && !tokens.access_token.empty() && !openai_api_key;
}

bool CodexAuthFile::uses_tokens() const {
    if (auth_mode)
        return is_one_of(*auth_mode, {chatgpt_auth_mode, "chatgptAuthTokens"});
    return !openai_api_key && !personal_access_token && !bedrock_api_key;
}

bool has_other_members(const Json& value, std::initializer_list<std::string_view> known) {
    const auto* members = value.object();
    return members && std::ranges::any_of(*members, [&](const auto& member) {
               return !member.second.is_null() && !is_one_of(member.first, known);
           });
}

bool is_same_sign_in(const CodexAccountIdentity& a, const CodexAccountIdentity& b) {
    if (a.account_id != b.account_id)
        return false;
    if (a.user_id && b.user_id)
        return *a.user_id == *b.user_id;
    return equals_ignore_ascii_case(a.email, b.email);
}

Result<std::optional<std::string>> read_codex_auth_bytes(const Path& path) {
    return explain(read_file_if_present(path), "读取 Codex 登录态失败：{}");
}

Result<std::optional<CodexAuthFile>> read_codex_auth_file(const Path& path) {
    const auto bytes = TRY(read_codex_auth_bytes(path));
    if (!bytes)
        return std::nullopt;
    auto auth = TRY(explain(parse_json<CodexAuthFile>(*bytes), "Codex 登录态格式无法识别：{}"));
    if (auth.tokens == CodexTokens{})
        return std::nullopt;
    return auth;
}

Result<Json> decode_id_token_claims(std::string_view id_token) {
    const auto parts = split(id_token, ".");
    if (parts.size() < 2)
        return fail("Codex 登录态里的 id_token 不是 JWT 格式。");

    // The decoder is lenient. Encoding again shows up the other alphabet and stray bits at the end.
    const auto payload = strip_end(parts[1], "=");
    const auto bytes = from_base64(payload);
    if (!bytes || to_base64url(*bytes) != payload)
        return fail("Codex 登录态里的 id_token 无法解码。");

    auto claims = Json::parse(*bytes);
    if (!claims)
        return fail("Codex 登录态里的 id_token 不是有效 JSON。");
    return claims;
}

Result<std::optional<std::string>> account_id_from_id_token(std::string_view id_token) {
    return claimed_account_id(TRY(decode_id_token_claims(id_token)));
}

Result<CodexAccountIdentity> codex_identity_from_tokens(const CodexTokens& tokens) {
    const auto claims = TRY(decode_id_token_claims(tokens.id_token));
    const auto email = non_blank(text_of(claims["email"]).value_or(""));
    if (!email)
        return fail("Codex 登录态里没有邮箱，无法识别账号归属。");

    const auto claimed_id = claimed_account_id(claims);
    const auto stored_id = non_blank(tokens.account_id);
    if (!claimed_id && !stored_id)
        return fail("Codex 登录态里没有账号标识，无法识别账号。");
    if (claimed_id && stored_id && claimed_id != stored_id)
        return fail("Codex 登录态里的账号标识自相矛盾，已拒绝导入。");

    const auto& auth_claims = auth_claims_of(claims);
    return CodexAccountIdentity{
        .account_id = claimed_id ? *claimed_id : *stored_id,
        .email = *email,
        .user_id = text_of(auth_claims["user_id"]),
        .organization_id = first_text_of(auth_claims["organizations"]),
        .plan_type = text_of(auth_claims["chatgpt_plan_type"]),
        .subscription_until = text_of(auth_claims["chatgpt_subscription_active_until"]),
    };
}

std::optional<std::string> read_current_codex_identity() {
    const auto login = current_login();
    if (!login)
        return std::nullopt;
    const auto identity = codex_identity_from_tokens(login->tokens);
    return identity ? std::optional(identity->account_id) : std::nullopt;
}

std::optional<CodexAccountIdentity> codex_sign_in_in_use() {
    const auto login = current_login();
    if (!login || !login->uses_tokens())
        return std::nullopt;
    const auto identity = codex_identity_from_tokens(login->tokens);
    return identity ? std::optional(*identity) : std::nullopt;
}

bool codex_uses_official_login() {
    const auto login = current_login();
    return login && login->uses_tokens() && !login->tokens.access_token.empty();
}

} // namespace helmwise
