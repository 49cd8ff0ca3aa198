#pragma once

#include "base/record.h"

#include <initializer_list>
#include <optional>
#include <string>

// Codex's own auth.json, and whose sign-in it holds. Nothing here writes or caches, and no error quotes a token.
namespace helmwise {

struct CodexTokens {
    std::string access_token;
    std::string account_id;
    std::string id_token;
    std::string refresh_token;

    void describe(Fields& fields) {
        fields.defaulted("access_token", access_token);
        fields.defaulted("account_id", account_id);
        fields.defaulted("id_token", id_token);
        fields.defaulted("refresh_token", refresh_token);
    }

    /// Whether Codex could sign in with them. It does without the account id.
    bool are_complete() const;
    /// False when either id_token does not say when it was issued.
    bool were_issued_before(const CodexTokens& others) const;

    bool operator==(const CodexTokens&) const = default;
};

/// Only what we read of the file: writing this record back would drop Codex's other keys.
struct CodexAuthFile {
    std::optional<std::string> openai_api_key;
    std::optional<std::string> auth_mode;
    std::optional<std::string> last_refresh;
    CodexTokens tokens;
    /// Logins of other kinds, which we only need to see.
    std::optional<Json> personal_access_token;
    std::optional<Json> bedrock_api_key;

    void describe(Fields& fields) {
        fields.optional("OPENAI_API_KEY", openai_api_key);
        fields.optional("auth_mode", auth_mode);
        fields.optional("last_refresh", last_refresh);
        fields.defaulted("tokens", tokens);
        fields.optional("personal_access_token", personal_access_token, left_out);
        fields.optional("bedrock_api_key", bedrock_api_key, left_out);
    }

    /// A ChatGPT login with no API key beside it, as a switch writes it.
    bool is_official() const;
    /// Whether Codex signs in with the tokens. Without a mode, any other login beside them goes first, even an empty
    /// API key.
    bool uses_tokens() const;
};

inline constexpr std::string_view chatgpt_auth_mode = "chatgpt";

/// One person in one workspace. Several people of a team share its account id.
struct CodexAccountIdentity {
    std::string account_id;
    std::string email;
    std::optional<std::string> user_id;
    std::optional<std::string> organization_id;
    std::optional<std::string> plan_type;
    std::optional<std::string> subscription_until;

    void describe(Fields& fields) {
        fields.required("accountId", account_id);
        fields.required("email", email);
        fields.optional("userId", user_id, left_out);
        fields.optional("organizationId", organization_id, left_out);
        fields.optional("planType", plan_type, left_out);
        fields.optional("subscriptionUntil", subscription_until, left_out);
    }
};

/// Whether an object of auth.json has a member that is not null beyond those named, such as a login of a kind that we
/// do not know.
bool has_other_members(const Json& value, std::initializer_list<std::string_view> known);

/// The same account id and the same user id, or the same e-mail where either has no user id.
bool is_same_sign_in(const CodexAccountIdentity& a, const CodexAccountIdentity& b);

/// Nothing when there is no such file.
Result<std::optional<std::string>> read_codex_auth_bytes(const Path& path);
/// Nothing, too, for a file without any token, such as one with only an API key.
Result<std::optional<CodexAuthFile>> read_codex_auth_file(const Path& path);

/// The signature is not checked: the claims label a sign-in and authorise nothing.
Result<Json> decode_id_token_claims(std::string_view id_token);
Result<std::optional<std::string>> account_id_from_id_token(std::string_view id_token);
Result<CodexAccountIdentity> codex_identity_from_tokens(const CodexTokens& tokens);

/// The account id of the tokens in auth.json, whether or not Codex uses them. Nothing on any failure.
std::optional<std::string> read_current_codex_identity();
/// Whose tokens Codex signs in with. Nothing on any failure, and while it uses an API key instead.
std::optional<CodexAccountIdentity> codex_sign_in_in_use();
/// Whether Codex signs in with ChatGPT's tokens, in whatever form auth.json has them. False on any failure.
bool codex_uses_official_login();

} // namespace helmwise
