#include "codex_accounts/account_switch.h"

#include "base/text.h"
#include "base/time.h"
#include "base/toml.h"
#include "codex_accounts/config_layers.h"
#include "platform/files.h"
#include "process/client_processes.h"
#include "storage/atomic_file.h"
#include "storage/user_folders.h"

namespace helmwise {
namespace {

constexpr std::string_view forced_login_key = "forced_login_method";
constexpr std::string_view credentials_store_key = "cli_auth_credentials_store";
constexpr std::string_view forced_workspace_key = "forced_chatgpt_workspace_id";

struct CodexAuthSwitchPlan {
    CodexAccount account;
    std::string auth_bytes;
    std::optional<std::string> previous_auth_bytes;
    bool already_active = false;
    bool reset_corrupt = false;
};

/// A damaged file holds no login, and the switch is how it gets repaired.
CodexAuthFile login_in(const std::optional<std::string>& auth_bytes) {
    return parse_json<CodexAuthFile>(auth_bytes.value_or("")).value_or(CodexAuthFile{});
}

/// Codex renews its login by itself, so its tokens are newer than ours, unless the user has signed in again here.
std::optional<std::string> capture_current_codex_login(CodexAccountStore& store, const CodexAuthFile& login) {
    const auto account = codex_account_from_auth_file(login);
    if (!account)
        return std::nullopt;
    const auto stored = find_codex_account(store, account->identity.account_id);
    if (!stored || !is_same_sign_in(stored->identity, account->identity) ||
        account->tokens.were_issued_before(stored->tokens))
        return std::nullopt;
    upsert_codex_account(store.accounts, *account);
    return account->identity.account_id;
}

/// A file that cannot be understood may hold anything, and so may a key that we do not know, beside the tokens or
/// among them: Codex has logins of other kinds, such as a Bedrock key or a personal access token.
bool holds_unstored_credential(std::string_view auth_bytes, const CodexAccountStore& store) {
    const auto login = parse_json<CodexAuthFile>(auth_bytes);
    const auto json = Json::parse(auth_bytes);
    if (!login || !json || !json->object())
        return !is_blank(auth_bytes);
    const bool unknown =
        has_other_members(*json, {"OPENAI_API_KEY", "auth_mode", "last_refresh", "tokens"}) ||
        has_other_members((*json)["tokens"], {"access_token", "account_id", "id_token", "refresh_token"});
    const bool stored = std::ranges::count(store.accounts, login->tokens, &CodexAccount::tokens) > 0;
    return unknown || !is_blank(login->openai_api_key.value_or("")) || (login->tokens != CodexTokens{} && !stored);
}

/// The ".bak" copy lasts only until the next switch.
Result<Path> keep_lasting_copy(const Path& auth_path, std::string_view auth_bytes) {
    auto copy = TRY(new_backup_path(ClientKind::codex, auth_path));
    TRY(explain(write_file_atomic(copy, auth_bytes), "备份 Codex 现有的登录态失败，已停下不做改动：{}"));
    return copy;
}

/// Any file that Codex reads, so that the switch is not undone by one of them.
Result<> check_chatgpt_login_allowed(const Path& config_path, const CodexAccount& account) {
    const auto config = TRY(read_codex_config_file(config_path)).value_or("");
    const auto layers = TRY(require_chatgpt_login_allowed(config, &account.identity));
    return require_tokens_kept_with_openai(layers);
}

std::string with_login(Json auth, const CodexAccount& account) {
    auth.set("tokens", to_json(account.tokens));
    auth.set("auth_mode", chatgpt_auth_mode);
    auth.set("OPENAI_API_KEY", nullptr);
    auth.set("last_refresh", account.last_refresh.value_or(format_utc(0)));
    return auth.sorted().pretty() + '\n';
}

Result<CodexAuthSwitchPlan> prepare_codex_auth_switch(const Path& auth_path, const Path& config_path,
                                                      const CodexAccount& account, CodexProgram running) {
    if (running == CodexProgram::desktop)
        return fail(
            "Codex 正在运行。它会在退出时把自己内存里的登录态写回 auth.json，现在改会被覆盖。请先完全退出 Codex（含托盘）再切换账号。");
    if (running == CodexProgram::command_line)
        return fail(
            "Codex 正在运行。命令行版 Codex 的会话，以及它退出后留在后台的 app-server，会把自己内存里的登录态写回 auth.json，现在改会被覆盖。请先退出所有 codex 会话，再在终端运行 codex app-server daemon stop，然后再切换账号。");
    if (!account.tokens.are_complete())
        return fail("账号 {} 的令牌不完整，切过去也登不上。请先重新登录或重新导入这个账号。", account.identity.email);
    TRY(check_chatgpt_login_allowed(config_path, account));

    const auto previous = TRY(read_codex_auth_bytes(auth_path));
    const auto login = login_in(previous);
    const auto base = Json::parse(previous.value_or("{}")).value_or(Json()).sorted();
    return CodexAuthSwitchPlan{
        .account = account,
        .auth_bytes = with_login(base, account),
        .previous_auth_bytes = previous,
        .already_active = login.tokens == account.tokens && login.is_official(),
        .reset_corrupt = !base.object(),
    };
}

Result<> verify_written_login(const Path& auth_path, const CodexAccount& account) {
    const auto bytes = TRY(explain(platform::read_file(auth_path), "写入后回读登录态失败：{}"));
    const auto tokens = TRY(explain(parse_json<CodexAuthFile>(bytes), "写入后的登录态无法解析：{}")).tokens;
    if (tokens.access_token != account.tokens.access_token || tokens.refresh_token != account.tokens.refresh_token)
        return fail("写入后的令牌和要切换的账号对不上。");
    const auto owner = TRY(explain(codex_identity_from_tokens(tokens), "写入后的登录态读不出账号：{}"));
    if (owner.account_id != account.identity.account_id)
        return fail("写入后的登录态属于另一个账号。");
    return {};
}

/// Gives the sentence that tells the user how it went.
std::string restore_previous_login(const Path& auth_path, const std::optional<std::string>& previous) {
    const auto restored = previous ? write_file_atomic(auth_path, *previous) : platform::remove_tree(auth_path);
    if (restored)
        return "已把原来的登录态还原回去了。";
    if (!previous)
        return fmt::format("还原失败（{}），请手动删除 {}。", restored.error(), auth_path);
    return fmt::format("还原原来的登录态失败（{}），它的备份在 {}。", restored.error(), backup_path_for(auth_path));
}

/// Unlike a store's, this copy must not fail: the user is sent to it when the login cannot be put back.
IoResult<> back_up_and_write(const Path& auth_path, const CodexAuthSwitchPlan& plan) {
    if (plan.previous_auth_bytes && !plan.previous_auth_bytes->empty())
        TRY(write_file_atomic(backup_path_for(auth_path), *plan.previous_auth_bytes));
    return write_file_atomic(auth_path, plan.auth_bytes);
}

Result<CodexAccountSwitchResult> write_codex_auth_switch(const Path& auth_path, const CodexAuthSwitchPlan& plan) {
    if (!plan.already_active) {
        TRY(explain(back_up_and_write(auth_path, plan), "写入 Codex 登录态失败：{}"));
        if (const auto verified = verify_written_login(auth_path, plan.account); !verified)
            return fail("{}{}", verified.error(), restore_previous_login(auth_path, plan.previous_auth_bytes));
    }
    return CodexAccountSwitchResult{
        .account_id = plan.account.identity.account_id,
        .email = plan.account.identity.email,
        .already_active = plan.already_active,
        .backed_up = !plan.already_active && plan.previous_auth_bytes,
        .reset_corrupt = plan.reset_corrupt,
    };
}

/// As it stands in the file.
std::string written(const Json& value) {
    const auto* word = value.text();
    return word ? fmt::format("\"{}\"", *word) : value.compact();
}

} // namespace

Result<CodexAccountActivation> activate_codex_account(std::string account_id) {
    account_id = std::string(trim(account_id));
    if (account_id.empty())
        return fail("没有指定要切换的账号。");
    const auto auth_path = TRY(codex_auth_path());
    const auto store_path = TRY(codex_accounts_path());
    const auto config_path = TRY(codex_config_path());

    const auto lock = lock_codex_account_store();
    auto store = TRY(load_codex_account_store(store_path));
    const auto in_codex_before = store.in_codex;
    const auto login = login_in(TRY(read_codex_auth_bytes(auth_path)));
    // A refusal saves nothing: the store still names the login that has left, so it is noticed again.
    note_login_in_codex(store, auth_path);
    const auto captured = capture_current_codex_login(store, login);
    const auto account = TRY(find_codex_account(store, account_id));
    if (account.signed_out_at_unix)
        return fail(
            "{} 的登录已经失效：它在 Codex 里退出过登录，或登录服务不再接受它的令牌，切换过去 Codex 也用不了。请点「添加账号」，用这个账号重新登录一次。",
            account.identity.email);

    const auto plan = TRY(prepare_codex_auth_switch(auth_path, config_path, account, running_codex_program()));
    std::optional<Path> kept_copy;
    if (const auto& previous = plan.previous_auth_bytes; previous && holds_unstored_credential(*previous, store))
        kept_copy = TRY(keep_lasting_copy(auth_path, *previous));
    // The store comes first: until it is saved, auth.json has the only copy of the captured tokens. Until the write
    // is done, either login may be the one there; an empty id stands for one that is not stored, or none.
    auto in_codex = store.in_codex.value_or(std::vector<std::string>{""});
    if (std::ranges::count(in_codex, account.identity.account_id) == 0)
        in_codex.push_back(account.identity.account_id);
    store.in_codex = in_codex;
    TRY(save_codex_account_store(store_path, store));
    const auto switched = write_codex_auth_switch(auth_path, plan);
    // Where this is not saved, the store keeps both, and marks neither when one leaves.
    store.in_codex = switched ? std::vector{account.identity.account_id} : in_codex_before;
    std::ignore = save_codex_account_store(store_path, store);
    if (!switched)
        return std::unexpected(switched.error());
    return CodexAccountActivation{*switched, build_account_summaries(store.accounts, codex_sign_in_in_use()), captured,
                                  kept_copy};
}

Result<> require_login_in_auth_file(const Json& document, std::string_view file) {
    // Codex takes only these words, exactly as they are written here.
    const auto& method = document[forced_login_key];
    if (!method.is_null() && method != "chatgpt" && method != "api")
        return fail(
            "{} 里 {} = {}，这不是 Codex 认得的写法，Codex 会因此读不了配置，切换登录不会生效。请先删除这一项，再切换。",
            file, forced_login_key, written(method));
    const auto& store = document[credentials_store_key];
    if (store.is_null() || store == "file")
        return {};
    const auto refusal = [&](std::string_view why) {
        return fail("{} 里 {} = {}，{}请先删除这一项或改成 \"file\"，再切换。", file, credentials_store_key,
                    written(store), why);
    };
    if (store == "keyring")
        return refusal("Codex 会把登录存进系统凭据，不读 auth.json，切换登录不会生效。");
    if (store == "ephemeral")
        return refusal("Codex 只把登录留在内存里，不读 auth.json，切换登录不会生效。");
    if (store == "auto")
        return refusal(
            "系统有凭据存储时，Codex 会把登录存在那里并优先读取它，而不读 auth.json，切换登录可能不会生效。");
    return fail(
        "{} 里 {} = {}，这不是 Codex 认得的写法，Codex 会因此读不了配置，切换登录不会生效。请先删除这一项或改成全小写的 \"file\"，再切换。",
        file, credentials_store_key, written(store));
}

Result<> require_workspace_allowed(const Json& document, std::string_view file, const CodexAccountIdentity& sign_in) {
    const auto& forced = document[forced_workspace_key];
    if (forced.is_null())
        return {};
    // Codex trims each id and ignores a blank one, but takes no list in one text, nor anything that is no text.
    const auto unreadable = [&] {
        return fail(
            "{} 里 {} = {}，这不是 Codex 认得的写法（只能是一个工作区 ID，或由它们组成的列表），Codex 会因此读不了配置，切换登录不会生效。请先改正这一项，再切换。",
            file, forced_workspace_key, written(forced));
    };
    std::vector<std::string_view> allowed;
    if (const auto* word = forced.text(); word && !word->contains(','))
        allowed.push_back(trim(*word));
    else if (forced.array())
        for (const auto& element : *forced.array()) {
            if (!element.text())
                return unreadable();
            allowed.push_back(trim(*element.text()));
        }
    else
        return unreadable();
    std::erase_if(allowed, [](std::string_view id) { return id.empty(); });
    if (allowed.empty() || std::ranges::find(allowed, sign_in.account_id) != allowed.end())
        return {};
    return fail(
        "{} 里 {} = {}，只允许这些工作区登录，{} 所在的工作区 {} 不在其中，Codex 启动时会把它退出登录。请先改掉这一项，再切换。",
        file, forced_workspace_key, written(forced), sign_in.email, sign_in.account_id);
}

} // namespace helmwise
