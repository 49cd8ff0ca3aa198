#include "codex_accounts/account_store.h"

#include "base/cleanup.h"
#include "base/text.h"
#include "base/time.h"
#include "platform/files.h"
#include "storage/atomic_file.h"
#include "storage/json_store.h"
#include "storage/user_folders.h"

namespace helmwise {
namespace {

struct StoreLock : std::mutex {};

auto has_id(std::string_view account_id) {
    return [account_id](const CodexAccount& account) { return account.identity.account_id == account_id; };
}

/// The accounts of another schema are not looked at: taken for damage, they would be overwritten with the older copy.
Result<CodexAccountStore> parse_store(std::string_view text) {
    const auto json = TRY(Json::parse(text));
    if (const auto schema = from_json<std::uint32_t>(json["schema"]); schema && *schema != CODEX_ACCOUNT_STORE_SCHEMA)
        return CodexAccountStore{.schema = *schema};
    return from_json<CodexAccountStore>(json);
}

/// Whether those tokens are the account's, or another sign-in of the same person.
bool are_tokens_of(const CodexTokens& tokens, const CodexAccount& account) {
    const auto owner = codex_identity_from_tokens(tokens);
    return tokens == account.tokens || (owner && is_same_sign_in(*owner, account.identity));
}

/// The switch leaves the login that it replaced in auth.json's ".bak" copy. Of a deleted account, only its tokens go:
/// whatever else the copy holds stays.
Result<> forget_in_auth_backup(const Path& auth_path, const CodexAccount& account) {
    const auto copy = backup_path_for(auth_path);
    const auto bytes = TRY(explain(read_file_if_present(copy), "账号已删除，但清理 {} 失败：{}", copy));
    auto json = bytes ? Json::parse(*bytes) : Result<Json>(Json());
    const auto login = bytes ? parse_json<CodexAuthFile>(*bytes) : Result<CodexAuthFile>(CodexAuthFile{});
    if (!json || !json->object() || !login || !are_tokens_of(login->tokens, account))
        return {};
    json->erase("tokens");
    const auto forgotten = has_other_members(*json, {"auth_mode", "last_refresh"})
                               ? write_file_atomic(copy, json->pretty() + '\n')
                               : platform::remove_file(copy);
    return explain(forgotten, "账号已删除，但清理 {} 失败：{}", copy);
}

} // namespace

Result<CodexAccount> codex_account_from_auth_file(const CodexAuthFile& auth) {
    if (!auth.tokens.are_complete())
        return fail(
            "Codex 登录态里的令牌不完整（缺少 access_token / id_token / refresh_token），请先在官方 Codex 里完成一次登录。");
    auto identity = TRY(codex_identity_from_tokens(auth.tokens));
    return CodexAccount{std::move(identity), auth.tokens, auth.auth_mode, auth.last_refresh,
                        static_cast<std::int64_t>(unix_seconds())};
}

Result<Path> codex_accounts_path() {
    return TRY(own_data_dir()) / "codex-accounts.json";
}

std::unique_lock<std::mutex> lock_codex_account_store() {
    return std::unique_lock<std::mutex>(immortal<StoreLock>());
}

Result<CodexAccountStore> load_codex_account_store(const Path& path, Reader reader) {
    Result<CodexAccountStore> store = CodexAccountStore{};
    const auto accept = [&](std::string_view text) { return (store = parse_store(text)).has_value(); };
    const auto outcome = TRY(explain(load_store_text(path, accept), "读取账号库失败：{}"));
    // Refused once, so that nobody goes on unaware that a login refreshed since the copy may be missing.
    if (says_restore(path, outcome, reader))
        return fail(
            "账号库已损坏，已换回较早的副本，最近导入或刷新的登录可能不在其中；损坏的文件保留在 {}。请查看账号列表后再试一次。",
            *outcome.kept_at);
    if (outcome.state == StoreOutcome::State::quarantined)
        return fail("账号库已损坏，原文件保留在 {}，请重新导入一次账号。", *outcome.kept_at);
    if (store->schema != CODEX_ACCOUNT_STORE_SCHEMA)
        return fail("账号库版本是 {}，当前客户端只认识 {}，请更新客户端后再试。", store->schema,
                    CODEX_ACCOUNT_STORE_SCHEMA);
    return store;
}

Result<> save_codex_account_store(const Path& path, const CodexAccountStore& store) {
    return explain(save_json_store(path, store), "保存账号库失败：{}");
}

Result<CodexAccount> find_codex_account(const CodexAccountStore& store, std::string_view account_id) {
    const auto found = std::ranges::find_if(store.accounts, has_id(account_id));
    if (found == store.accounts.end())
        return fail("账号库里没有这个账号（{}），请先刷新列表。", account_id);
    return *found;
}

bool upsert_codex_account(std::vector<CodexAccount>& accounts, CodexAccount account) {
    const auto found = std::ranges::find_if(accounts, has_id(account.identity.account_id));
    const bool replaces = found != accounts.end();
    if (replaces)
        *found = std::move(account);
    else
        accounts.push_back(std::move(account));
    return replaces;
}

CodexAccountSummary summarize_codex_account(const CodexAccount& account, bool active) {
    const auto& who = account.identity;
    return {who.account_id,
            who.email,
            who.plan_type,
            who.subscription_until,
            account.updated_at_unix,
            active,
            account.signed_out_at_unix.has_value()};
}

bool is_in_use(const CodexAccount& account, const std::optional<CodexAccountIdentity>& in_use) {
    return in_use && is_same_sign_in(account.identity, *in_use);
}

std::vector<CodexAccountSummary> build_account_summaries(const std::vector<CodexAccount>& accounts,
                                                         const std::optional<CodexAccountIdentity>& in_use) {
    std::vector<CodexAccountSummary> rows;
    for (const auto& account : accounts)
        rows.push_back(summarize_codex_account(account, is_in_use(account, in_use)));
    std::ranges::stable_sort(rows, {}, [](const auto& row) { return std::pair(!row.active, to_lower(row.email)); });
    return rows;
}

bool note_login_in_codex(CodexAccountStore& store, const Path& auth_path) {
    const auto login = read_codex_auth_file(auth_path);
    if (!login)
        return false;
    auto holder = store.accounts.end();
    if (*login) {
        const auto owner = codex_identity_from_tokens((*login)->tokens);
        if (!owner)
            return false;
        holder = std::ranges::find_if(store.accounts,
                                      [&](const auto& each) { return is_same_sign_in(each.identity, *owner); });
    }
    const auto before = store.in_codex.value_or(std::vector<std::string>{});
    std::vector<std::string> now;
    if (holder != store.accounts.end())
        now.push_back(holder->identity.account_id);
    bool changed = false;
    // With two, a switch of ours was cut short, and either may be the one that has left.
    if (before.size() == 1 && before != now)
        for (auto& account : store.accounts)
            if (account.identity.account_id == before.front() && !account.signed_out_at_unix) {
                account.signed_out_at_unix = static_cast<std::int64_t>(unix_seconds());
                changed = true;
            }
    // Signed in to again in Codex itself: the switch away takes its new tokens.
    if (holder != store.accounts.end() && holder->signed_out_at_unix) {
        holder->signed_out_at_unix.reset();
        changed = true;
    }
    if (before != now) {
        store.in_codex = now.empty() ? std::nullopt : std::optional(now);
        changed = true;
    }
    return changed;
}

Result<> mark_signed_out(const Path& store_path, std::string_view account_id) {
    const auto lock = lock_codex_account_store();
    auto store = TRY(load_codex_account_store(store_path));
    auto account = TRY(find_codex_account(store, account_id));
    if (account.signed_out_at_unix)
        return {};
    account.signed_out_at_unix = static_cast<std::int64_t>(unix_seconds());
    upsert_codex_account(store.accounts, std::move(account));
    return save_codex_account_store(store_path, store);
}

Result<CodexAccountAddResult> store_codex_account(const CodexAuthFile& auth) {
    auto account = TRY(codex_account_from_auth_file(auth));
    const auto path = TRY(codex_accounts_path());

    const auto lock = lock_codex_account_store();
    // A login that has finished is not refused for an older copy of the store: it is added there, and that is said.
    auto store = TRY(load_codex_account_store(path, Reader::background));
    const auto stored = find_codex_account(store, account.identity.account_id);
    // Adding an account first imports the login that Codex holds, so that one cannot make room.
    if (stored && !is_same_sign_in(stored->identity, account.identity))
        return fail(
            "账号库里已经有同一工作区（{}）的另一位成员 {}，这次登录的是 {}。两人不能同时保存在账号库里，请先{}在列表里删除 {}，再添加这个账号。",
            account.identity.account_id, stored->identity.email, account.identity.email,
            is_in_use(*stored, codex_sign_in_in_use()) ? "切换到别的账号，然后" : "", stored->identity.email);
    if (stored && account.tokens.were_issued_before(stored->tokens))
        account = *stored;
    // Before the new sign-in takes the place of one that has left Codex, and after, as it may be Codex's own.
    const auto auth_path = codex_auth_path();
    if (auth_path)
        note_login_in_codex(store, *auth_path);
    const bool replaced = upsert_codex_account(store.accounts, account);
    if (auth_path)
        note_login_in_codex(store, *auth_path);
    TRY(save_codex_account_store(path, store));

    const bool active = is_in_use(account, codex_sign_in_in_use());
    CodexAccountAddResult added{summarize_codex_account(account, active), !replaced, active};
    if (const auto kept_at = take_restore_note(path))
        added.notice = fmt::format(
            "账号库曾经损坏，已换回较早的副本并把这个账号加了进去，此前最近导入或刷新的登录可能不在其中；损坏的文件保留在 {}。",
            *kept_at);
    return added;
}

/// The user may have signed out in Codex since.
Result<std::vector<CodexAccountSummary>> list_codex_accounts() {
    const auto path = TRY(codex_accounts_path());
    const auto lock = lock_codex_account_store();
    auto store = TRY(load_codex_account_store(path));
    // What is not saved is noticed again the next time: the store still names the login that has left.
    if (const auto auth_path = codex_auth_path(); auth_path && note_login_in_codex(store, *auth_path))
        std::ignore = save_codex_account_store(path, store);
    return build_account_summaries(store.accounts, codex_sign_in_in_use());
}

Result<CodexAccountAddResult> import_codex_account() {
    const auto path = TRY(codex_auth_path());
    const auto auth = TRY(read_codex_auth_file(path));
    if (!auth)
        return fail("本机还没有 Codex 登录态，请先在官方 Codex 里登录一次再导入。");
    return store_codex_account(*auth);
}

Result<CodexAccountDeleteResult> delete_codex_account(std::string account_id) {
    account_id = std::string(trim(account_id));
    if (account_id.empty())
        return fail("没有指定要删除的账号。");
    const auto path = TRY(codex_accounts_path());
    const auto auth_path = TRY(codex_auth_path());

    const auto lock = lock_codex_account_store();
    auto store = TRY(load_codex_account_store(path));
    const auto removed = find_codex_account(store, account_id);
    if (!removed)
        return CodexAccountDeleteResult{};
    std::erase_if(store.accounts, has_id(account_id));
    if (store.in_codex && std::erase(*store.in_codex, account_id) && store.in_codex->empty())
        store.in_codex.reset();
    TRY(explain(overwrite_json_store(path, store), "保存账号库失败：{}"));
    TRY(forget_in_auth_backup(auth_path, *removed));
    return CodexAccountDeleteResult{.removed = true, .was_active = is_in_use(*removed, codex_sign_in_in_use())};
}

} // namespace helmwise
