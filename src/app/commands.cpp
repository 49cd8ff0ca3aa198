#include "app/commands.h"

#include "claude_desktop_update/commands.h"
#include "claude_update/commands.h"
#include "client_config/commands.h"
#include "client_runtime/commands.h"
#include "codex_accounts/commands.h"
#include "codex_localization/commands.h"
#include "codex_oauth/commands.h"
#include "codex_update/commands.h"
#include "customer_account/commands.h"
#include "marketplace/commands.h"
#include "new_workbench/commands.h"
#include "shell/commands.h"
#include "telemetry/commands.h"

namespace helmwise {

void register_commands(CommandTable& table, platform::Window& window) {
    auto& state = immortal<AppState>();
    register_client_config_commands(table, state);
    register_client_runtime_commands(table);
    register_shell_commands(table, window);
    register_claude_desktop_update_commands(table);
    register_claude_update_commands(table);
    register_codex_accounts_commands(table);
    register_codex_localization_commands(table);
    register_codex_oauth_commands(table);
    register_codex_update_commands(table);
    register_customer_account_commands(table);
    register_marketplace_commands(table);
    register_new_workbench_commands(table);
    register_telemetry_commands(table);
}

} // namespace helmwise
