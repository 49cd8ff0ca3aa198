#pragma once

#include "codex_accounts/auth_file.h"
#include "storage/json_store.h"

#include <cstdint>
#include <mutex>
#include <vector>

// Our own file of Codex sign-ins. Nothing is kept in memory: every operation loads it afresh.
namespace helmwise {

struct CodexAccount {
    CodexAccountIdentity identity;
    CodexTokens tokens;
    std::optional<std::string> auth_mode;
    std::optional<std::string> last_refresh;
    std::int64_t updated_at_unix = 0;
    /// When we noticed that the login is spent: Codex signed it out, or the sign-in service refused its refresh token.
    /// Only a new sign-in to the account makes it usable again.
    std::optional<std::int64_t> signed_out_at_unix;

    void describe(Fields& fields) {
        fields.required("identity", identity);
        fields.required("tokens", tokens);
        fields.optional("authMode", auth_mode, left_out);
        fields.optional("lastRefresh", last_refresh, left_out);
        fields.required("updatedAtUnix", updated_at_unix);
        fields.optional("signedOutAtUnix", signed_out_at_unix, left_out);
    }
};

inline constexpr std::uint32_t CODEX_ACCOUNT_STORE_SCHEMA = 1;

struct CodexAccountStore {
    std::uint32_t schema = CODEX_ACCOUNT_STORE_SCHEMA;
    /// In the order of their first arrival.
    std::vector<CodexAccount> accounts;
    /// The ids of the accounts whose login we last put into auth.json or found there: one, or two while a switch
    /// between them is under way.
    std::optional<std::vector<std::string>> in_codex;

    void describe(Fields& fields) {
        fields.required("schema", schema);
        fields.required("accounts", accounts);
        fields.optional("inCodex", in_codex, left_out);
    }
};

/// All that the page learns of an account: never a token.
struct CodexAccountSummary {
    std::string account_id;
    std::string email;
    std::optional<std::string> plan_type;
    std::optional<std::string> subscription_until;
    std::int64_t updated_at_unix = 0;
    /// Whether it is the one in auth.json.
    bool active = false;
    /// Whether its login is spent, so that it must be signed in to again.
    bool signed_out = false;

    void describe(Fields& fields) {
        fields.required("accountId", account_id);
        fields.required("email", email);
        fields.optional("planType", plan_type, left_out);
        fields.optional("subscriptionUntil", subscription_until, left_out);
        fields.required("updatedAtUnix", updated_at_unix);
        fields.required("active", active);
        fields.required("signedOut", signed_out);
    }
};

struct CodexAccountAddResult {
    CodexAccountSummary account;
    bool added = false;
    bool active = false;
    /// That the store's older copy was taken, where this answer is the first to say so.
    std::optional<std::string> notice;

    void describe(Fields& fields) {
        fields.required("account", account);
        fields.required("added", added);
        fields.required("active", active);
        fields.optional("notice", notice);
    }
};

struct CodexAccountDeleteResult {
    bool removed = false;
    bool was_active = false;

    void describe(Fields& fields) {
        fields.required("removed", removed);
        fields.required("wasActive", was_active);
    }
};

Result<CodexAccount> codex_account_from_auth_file(const CodexAuthFile& auth);

Result<Path> codex_accounts_path();
/// Whoever changes the store holds this from the load to the save, and never across the network: a refresh token
/// that an overlapping change overwrites cannot be had again.
[[nodiscard]] std::unique_lock<std::mutex> lock_codex_account_store();
/// A missing file is an empty store.
/// Its copy taken is refused once, in the first read for the user.
Result<CodexAccountStore> load_codex_account_store(const Path& path, Reader reader = Reader::user);
Result<> save_codex_account_store(const Path& path, const CodexAccountStore& store);

Result<CodexAccount> find_codex_account(const CodexAccountStore& store, std::string_view account_id);
/// Whether it replaced a record, which keeps its place. Nothing is merged.
bool upsert_codex_account(std::vector<CodexAccount>& accounts, CodexAccount account);

CodexAccountSummary summarize_codex_account(const CodexAccount& account, bool active);
/// The active account first, then by e-mail.
std::vector<CodexAccountSummary> build_account_summaries(const std::vector<CodexAccount>& accounts,
                                                         const std::optional<CodexAccountIdentity>& in_use);
/// Whether Codex signs in as this account now.
bool is_in_use(const CodexAccount& account, const std::optional<CodexAccountIdentity>& in_use);

/// Compares the login in auth.json with the one that the store last saw there. One that has left without a switch of
/// ours has been signed out in Codex, which revokes its refresh token, or has been renewed by Codex since we stored
/// it, which spends ours: it is marked. Nothing is told where auth.json cannot be read. Gives whether the store
/// changed.
bool note_login_in_codex(CodexAccountStore& store, const Path& auth_path);
/// Marks an account whose refresh token the sign-in service refuses.
Result<> mark_signed_out(const Path& store_path, std::string_view account_id);

/// A later sign-in to the same account stays. Another person in the same workspace is refused, for the page names
/// an account by its id.
Result<CodexAccountAddResult> store_codex_account(const CodexAuthFile& auth);

Result<std::vector<CodexAccountSummary>> list_codex_accounts();
/// Stores the sign-in that Codex holds now.
Result<CodexAccountAddResult> import_codex_account();
/// Codex stays signed in, even to this account.
Result<CodexAccountDeleteResult> delete_codex_account(std::string account_id);

} // namespace helmwise
