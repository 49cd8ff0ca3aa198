#include "client_config/commands.h"

#include "client_config/applying.h"
#include "client_config/claude_desktop_library.h"
#include "client_config/codex_proxy.h"
#include "client_config/model_probe.h"
#include "client_config/planning.h"
#include "client_config/projects.h"

namespace helmwise {

void register_client_config_commands(CommandTable& table, AppState& state) {
    table.sync("plan_changes", with(state, plan_changes), "profile", "selectedClients");
    table.sync("apply_client_config", with(state, apply_client_config), "input");
    table.sync("configure_new_workbench", with(state, configure_new_workbench), "clientId", "model");
    table.sync("apply_changes", with(state, apply_changes));
    table.sync("rollback_client", with(state, rollback_client), "clientId");
    table.sync("rollback_all", with(state, rollback_all));
    table.sync("clear_client_config", with(state, clear_client_config), "clientId");
    table.sync("get_saved_connection", [] { return get_saved_connection(); });
    table.sync("restore_saved_connection", with(state, restore_saved_connection), "clientId");
    table.sync("apply_official_codex_config", with(state, apply_official_codex_config), "accountId");
    table.sync("get_codex_proxy", get_codex_proxy);
    table.sync("set_codex_proxy", set_codex_proxy, "proxy");
    table.sync("claude_desktop_status", claude_desktop_status);
    table.sync("apply_claude_desktop_config", apply_claude_desktop_config, "input");
    table.sync("disable_claude_desktop_config", disable_claude_desktop_config);
    table.async("validate_credential", validate_credential, "portalOrigin", "projectSlug");
    table.async("resolve_project", resolve_project, "portalOrigin", "projectSlug");
    table.async("query_account", query_account);
    table.async("test_connection", with(state, test_connection), "clientId");
    table.async("test_saved_client", test_saved_client, "clientId");
}

} // namespace helmwise
