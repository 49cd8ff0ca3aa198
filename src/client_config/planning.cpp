#include "client_config/planning.h"

#include "client_config/claude_desktop_library.h"
#include "client_config/connection.h"
#include "net/endpoints.h"
#include "new_workbench/account_files.h"
#include "settings/settings.h"
#include "storage/client_log.h"

namespace helmwise {
namespace {

ServiceProfile profile_for(ClientKind client, ServiceDevovurion connection, std::string portal_origin) {
    return {
        .api_key = std::move(connection.api_key),
        .api_base = std::move(connection.api_base),
        .models = std::move(connection.models),
        .model = std::move(connection.model),
        .status = "active",
        .project_slug = std::string(target_id(client)),
        .portal_origin = std::move(portal_origin),
        .target_client = std::string(target_id(client)),
    };
}

ClientChangePreview preview_of(const ClientChange& change) {
    const bool backs_up = change.before && change.before != change.after;
    return {change.client, std::string(display_name(change.client)), change.config_path,
            backs_up ? std::optional(change.backup_path) : std::nullopt, change.actions};
}

Result<Previews> store_plan(AppState& state, const ServiceProfile& profile, const std::vector<ClientKind>& selected,
                            bool recheck_account_key) {
    // Should this preview fail, the one before it must not be applied in its place.
    TRY(state.preview.take());
    const auto client = TRY(resolve_target_client(profile.target_client));
    if (selected != std::vector{client})
        return fail("这个项目只能配置 {}", display_name(client));

    const auto connection = TRY(validate_connection(service_connection_from_profile(profile)));
    const auto change = TRY(TRY(new_client_config_adapter(client))->plan_apply(connection));
    TRY(state.preview.set(
        ChangePlan{{connection, profile.project_slug, profile.portal_origin}, change, recheck_account_key}));
    return Previews{preview_of(change)};
}

/// Claude Desktop's own command writes its library, so nothing is left for `apply_changes`.
Result<Previews> preview_claude_desktop(AppState& state, const ServiceDevovurion& connection) {
    TRY(state.preview.take());
    auto actions = TRY(plan_claude_desktop_config(connection));
    const auto library = TRY(client_paths(ClientKind::claude)).config_path;
    return Previews{
        {ClientKind::claude, std::string(display_name(ClientKind::claude)), library, std::nullopt, std::move(actions)}};
}

} // namespace

Result<ClientKind> resolve_target_client(std::string_view target) {
    for (const auto client : {ClientKind::codex, ClientKind::workbuddy, ClientKind::claude})
        if (target == target_id(client))
            return client;
    if (target == "qoder")
        return fail("Qoder 暂不支持自动配置，请在 Qoder 中手动填写网关地址和调用 Key。");
    return fail("这个项目的目标客户端无法识别，请更新本程序或联系客服。");
}

Result<Previews> plan_changes(AppState& state, const ServiceProfile& profile, const std::vector<ClientKind>& selected) {
    return store_plan(state, profile, selected, false);
}

Result<Previews> apply_client_config(AppState& state, const ClientConfigInput& input) {
    const auto profile = profile_for(input.tool, input.connection, settings::production_portal_origin());
    auto previews = input.tool == ClientKind::claude ? preview_claude_desktop(state, input.connection)
                                                     : plan_changes(state, profile, {input.tool});
    if (!previews)
        append_client_log(fmt::format("configure({}) 失败：{}", log_name(input.tool), previews.error()));
    return previews;
}

Result<Previews> configure_new_workbench(AppState& state, ClientKind client, const std::string& model) {
    const auto lock = TRY(try_account_operation_lock());
    const auto saved = TRY(load_workbench_saved_key(TRY(workbench_account_dir())));
    if (std::ranges::count(saved.models, model) == 0)
        return fail("所选模型不在当前 Key 的许可范围");

    const ServiceDevovurion connection{default_gateway_base_url(), saved.key, saved.models, model};
    return store_plan(state, profile_for(client, connection, settings::workbench_api_origin()), {client}, true);
}

} // namespace helmwise
