/*
 * Carries out the commands that change a client's configuration: applying a previewed plan,
 * rolling it back, disconnecting, reconnecting with the saved connection, and returning Codex to
 * its own sign-in. Those that connect or disconnect run through a ClientEdit, whose undo log
 * reverses the steps already made when a later one fails. What a rollback needs goes into AppState
 * only once the edit has succeeded. Rolling back then works from that alone: the file's earlier
 * content, the earlier Codex key and the earlier billing context.
 */
#include "client_config/applying.h"

#include "base/text.h"
#include "base/toml.h"
#include "client_config/api_key_variable.h"
#include "client_config/codex_config_text.h"
#include "client_config/json_config.h"
#include "client_config/undo_log.h"
#include "codex_accounts/account_switch.h"
#include "codex_accounts/config_layers.h"
#include "net/endpoints.h"
#include "new_workbench/account_files.h"
#include "storage/client_log.h"

namespace helmwise {
namespace {

/// The steps that the commands are made of. When one fails, those before it are undone.
class ClientEdit {
public:
    static Result<ClientEdit> begin(ClientKind client) { return ClientEdit(TRY(new_client_config_adapter(client))); }

    const ClientConfigAdapter& adapter() const { return *adapter_; }
    const AppState::Before<std::string>& previous_api_key() const { return previous_api_key_; }
    const AppState::Before<BillingContext>& previous_billing() const { return previous_billing_; }

    // The key goes in before the file that makes Codex use it. Disconnecting goes the other way
    // round, so that the file does not still select the gateway when the key is already gone.
    Result<> connect(const ClientChange& change, const ServiceDevovurion& connection) {
        TRY(set_codex_key(connection.api_key));
        TRY(write(change));
        return undo_.check(adapter_->verify_connected(connection), "配置回读验证失败，已经恢复本次修改：{}");
    }

    // The saved connection and the billing context are left alone, so that
    // restore_saved_connection can bring the client back.
    Result<> disconnect(const ClientChange& change) {
        TRY(write(change));
        return set_codex_key(std::nullopt);
    }

    /// The last step: nothing after it can fail, so the saved connection never has to be put back.
    Result<> remember(const PersistedServiceProfile& profile) {
        // What was there is kept twice: in the undo log for a failure within this edit, and in the
        // field for a rollback later in the run.
        previous_billing_ = TRY(undo_.check(load_billing_context()));
        const BillingContext billing{profile.project_slug, profile.portal_origin, adapter_->adapter_kind()};
        TRY(undo_.check(persist_billing_context(billing)));
        undo_.add([previous = *previous_billing_] { return persist_billing_context(previous); });
        return undo_.check(save_service_profile(profile));
    }

private:
    explicit ClientEdit(std::shared_ptr<ClientConfigAdapter> adapter) : adapter_(std::move(adapter)) {}

    Result<> write(const ClientChange& change) {
        auto point = TRY(undo_.check(adapter_->apply_client_change(change)));
        // The step holds its own share of the adapter and a copy of the point rather than `this`,
        // which would dangle once the ClientEdit has been moved.
        undo_.add([adapter = adapter_, point] { return adapter->restore_rollback_point(point); });
        return {};
    }

    // For any other client nothing is read or changed, and previous_api_key_ stays empty at its
    // outer level, which tells roll_back to leave the variable alone.
    Result<> set_codex_key(const std::optional<std::string>& key) {
        if (adapter_->adapter_kind() != ClientKind::codex)
            return {};
        previous_api_key_ = TRY(undo_.check(read_api_key_env()));
        TRY(undo_.check(write_api_key_env(key)));
        undo_.add([previous = *previous_api_key_] { return write_api_key_env(previous); });
        return {};
    }

    std::shared_ptr<ClientConfigAdapter> adapter_;
    UndoLog undo_;
    AppState::Before<std::string> previous_api_key_;
    AppState::Before<BillingContext> previous_billing_;
};

/// The lock, where one is needed, keeps the workbench from replacing its key until the apply is over.
Result<std::unique_lock<std::mutex>> recheck_account_key(const ChangePlan& plan) {
    const auto& connection = plan.profile.connection;
    // A key that did not come from the workbench, or that goes to another gateway than the
    // default, has nothing to be compared with. The lock returned then owns no mutex.
    if (!plan.recheck_account_key || connection.api_base != default_gateway_base_url())
        return std::unique_lock<std::mutex>();
    auto lock = TRY(try_account_operation_lock());
    // Read only once the lock is held, since a key compared before that could be replaced between
    // the check and the write.
    if (TRY(load_workbench_saved_key(TRY(workbench_account_dir()))).key != connection.api_key)
        return fail("账户或调用 Key 已变化，请重新预览配置");
    return lock;
}

Result<ClientKind> apply_stored_plan(AppState& state) {
    // Taking empties the slot whatever follows, so a plan cannot run twice and a failed apply
    // needs a new preview.
    const auto plan = TRY(state.preview.take());
    if (!plan)
        return fail("修改预览已经失效，请返回上一步重新预览。");
    // Named so that it lives to the end of the function; as a temporary it would release the mutex
    // at once.
    const auto lock = TRY(recheck_account_key(*plan));

    auto edit = TRY(ClientEdit::begin(plan->change.client));
    TRY(edit.connect(plan->change, plan->profile.connection));
    TRY(edit.remember(plan->profile));

    TRY(state.applied_connection.set(plan->profile.connection));
    // The list is replaced, not added to. The key and billing context stored below have room for
    // one apply only, so the points must belong to that same apply.
    TRY(state.rollback_points.set({plan->change}));
    TRY(state.previous_api_key.set(edit.previous_api_key()));
    TRY(state.previous_billing.set(edit.previous_billing()));
    return plan->change.client;
}

/// For when the client's file has moved on from the last apply.
Result<> forget_rollback_point(AppState& state, ClientKind client) {
    const auto is_its = [&](const RollbackPoint& point) { return point.client == client; };
    TRY(state.rollback_points.use([&](auto& points) { return std::erase_if(points, is_its); }));
    return {};
}

/// The point is forgotten last, so that a rollback which fails half way can be run again.
Result<ClientChangeResult> roll_back(AppState& state, const RollbackPoint& point) {
    TRY(TRY(new_client_config_adapter(point.client))->restore_rollback_point(point));
    // An outer value means that the apply touched the variable. If Codex had no key before, the
    // outer optional holds an empty inner one, and the write deletes the variable.
    if (const auto key = TRY(state.previous_api_key.get()))
        TRY(write_api_key_env(*key));
    if (const auto billing = TRY(state.previous_billing.get()))
        TRY(persist_billing_context(*billing));

    TRY(state.previous_api_key.take());
    TRY(state.previous_billing.take());
    TRY(state.applied_connection.take());
    TRY(forget_rollback_point(state, point.client));
    return ClientChangeResult{point.client, "已恢复到上次应用之前的配置。"};
}

// A file that will be missing after clearing is checked as an empty one, and a null sign-in stands
// for Codex having none.
Result<> require_official_login_allowed(const ClientChange& cleared) {
    const auto sign_in = codex_sign_in_in_use();
    TRY(require_chatgpt_login_allowed(cleared.after.value_or(""), sign_in ? &*sign_in : nullptr));
    return {};
}

/// Any other provider would go on answering, and with `requires_openai_auth` it would be sent the ChatGPT token.
Result<> require_official_provider(const ClientChange& cleared) {
    // This is the text that clearing would leave, not what the file holds now, so the provider
    // about to be removed does not count.
    const auto config = TRY(parse_toml(cleared.after.value_or("")));
    // In older releases of Codex, a selected profile goes before the top level.
    const auto& profile = config["profiles"][text_or_empty(config["profile"])];
    // If `profile` is "work" and profiles.work names a provider "x", then "x" decides even where
    // the top level says "openai". Without one in the profile the top level decides, and none at
    // all passes.
    const auto& provider = (profile.find("model_provider") ? profile : config)["model_provider"];
    if (!provider.is_null() && provider != "openai")
        return fail(
            "Codex 的 config.toml 里，你自己的 model_provider 选择了服务商 {}，官方登录不会生效，登录令牌还可能被发给它。请先断开网关连接（如已连接），删除这一项，再切换到官方登录。",
            provider.compact());
    if (const auto line = line_that_codex_refuses(cleared.after.value_or("")))
        return fail("Codex 的 config.toml {}", *line);

    // Codex takes settings from other layers than the user's file. Both checks below skip the
    // user's layer, which has been judged above with messages that name config.toml.
    const auto layers = TRY(read_codex_config_layers(cleared.after.value_or("")));
    for (const auto& layer : layers)
        if (const auto line = line_that_codex_refuses(layer.text); line && layer.rank != CodexConfigLayer::Rank::user)
            return fail("{} {}", layer.name, *line);
    const auto* chosen = layer_setting(layers, "model_provider");
    if (chosen && chosen->rank != CodexConfigLayer::Rank::user && chosen->in_force["model_provider"] != "openai")
        return fail(
            "{} {} 选择了服务商 {}，官方登录不会生效，登录令牌还可能被发给它。请先删除这一行，再切换到官方登录。",
            chosen->name, line_setting(*chosen, "model_provider"), chosen->in_force["model_provider"].compact());
    return require_tokens_kept_with_openai(layers);
}

} // namespace

Result<std::vector<ClientChangeResult>> apply_changes(AppState& state) {
    const auto client = apply_stored_plan(state);
    // Logged before TRY returns the error, so that both outcomes leave an entry.
    append_client_log(client ? fmt::format("apply_changes 成功：{}", log_name(*client))
                             : fmt::format("apply_changes 失败：{}", client.error()));
    const auto kind = TRY(client);
    std::string answer = "配置已写入并回读验证成功。";
    // What Codex then hands the commands that it runs.
    if (kind == ClientKind::codex)
        if (const auto notice = TRY(new_client_config_adapter(kind))->status_notice())
            answer += *notice;
    return std::vector{ClientChangeResult{kind, std::move(answer)}};
}

Result<ClientChangeResult> rollback_client(AppState& state, ClientKind client) {
    // A copy, so no lock is held while roll_back locks the same list to erase the point, and the
    // iterator found here stays valid.
    const auto points = TRY(state.rollback_points.get());
    const auto point = std::ranges::find(points, client, &RollbackPoint::client);
    if (point == points.end())
        return fail("本次运行中没有可以回滚的 {} 配置。", display_name(client));
    return roll_back(state, *point);
}

Result<std::vector<ClientChangeResult>> rollback_all(AppState& state) {
    const auto points = TRY(state.rollback_points.get());
    if (points.empty())
        return fail("本次运行中没有可以回滚的配置。");
    std::vector<ClientChangeResult> results;
    // roll_back erases from the list in the state, not from this copy. The first failure ends the
    // loop, and the point that failed stays available for another try.
    for (const auto& point : points)
        results.push_back(TRY(roll_back(state, point)));
    return results;
}

Result<ClientChangeResult> clear_client_config(AppState& state, ClientKind client) {
    auto edit = TRY(ClientEdit::begin(client));
    const auto change = TRY(edit.adapter().plan_clear(Reader::user));
    TRY(edit.disconnect(change));
    TRY(forget_rollback_point(state, client));
    // What was set aside may itself select our provider.
    if (TRY(explain(edit.adapter().read_config_state(), "已移除网关配置，但回读验证失败：{}")))
        return fail(
            "已恢复连接之前的配置，但它也指向一个网关，{} 仍处于连接状态。再断开一次，会先备份，再删除其中的网关和模型设置。",
            display_name(client));
    return ClientChangeResult{client,
                              change.actions.empty() ? "已移除网关配置，其他设置保持不变。" : join(change.actions, "")};
}

// Makes a plan of its own and leaves a waiting preview untouched. Nothing is passed to `remember`,
// since this connection is the saved one already.
Result<ClientChangeResult> restore_saved_connection(AppState& state, ClientKind client) {
    const auto connection = TRY(require_saved_connection());
    auto edit = TRY(ClientEdit::begin(client));
    TRY(edit.connect(TRY(edit.adapter().plan_apply(connection)), connection));
    TRY(state.applied_connection.set(connection));
    TRY(forget_rollback_point(state, client));
    return ClientChangeResult{client, "已写入保存的连接并回读验证成功。"};
}

Result<ClientChangeResult> apply_official_codex_config(AppState& state, const std::optional<std::string>& account_id) {
    // Planned first, so that a config.toml which cannot be cleared stops us before the sign-in changes.
    auto edit = TRY(ClientEdit::begin(ClientKind::codex));
    const auto change = TRY(edit.adapter().plan_clear(Reader::user));
    TRY(require_official_provider(change));
    std::optional<Path> kept_copy;
    if (account_id) {
        kept_copy = TRY(activate_codex_account(*account_id)).kept_copy;
        // The account switch is not in the edit's undo log, so if this fails the new account stays
        // in place, and the message says so.
        TRY(explain(edit.disconnect(change), "已切换 Codex 账号，但未能移除网关配置：{}"));
    } else {
        // With no account to switch to, the present sign-in has to serve, so it must be found
        // allowed before the gateway is taken away.
        TRY(require_official_login_allowed(change));
        TRY(edit.disconnect(change));
    }
    TRY(forget_rollback_point(state, ClientKind::codex));

    // A last look at the result, which undoes nothing: the gateway stays removed even if Codex has
    // no official sign-in or shows another account than the one asked for. The given id is
    // trimmed, or white space around it would make equal ids differ.
    if (!codex_uses_official_login() || (account_id && read_current_codex_identity() != trim(*account_id)))
        return fail("已移除网关配置，但 Codex 还没有官方登录，请添加一个账号或在 Codex 中登录。");
    // Else the user would look for that login in the list, where it is not.
    if (kept_copy)
        return ClientChangeResult{
            ClientKind::codex,
            fmt::format("Codex 已切换到官方登录。原来的登录不在账号列表里，已备份到 {}。", *kept_copy)};
    return ClientChangeResult{ClientKind::codex, "Codex 已切换到官方登录。"};
}

} // namespace helmwise
