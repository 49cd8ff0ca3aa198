#include "codex_accounts/commands.h"

#include "codex_accounts/account_store.h"
#include "codex_accounts/account_switch.h"
#include "codex_accounts/token_refresh.h"

namespace helmwise {

void register_codex_accounts_commands(CommandTable& table) {
    table.sync("list_codex_accounts", list_codex_accounts);
    table.sync("import_codex_account", import_codex_account);
    table.sync("delete_codex_account", delete_codex_account, "accountId");
    table.sync("activate_codex_account", activate_codex_account, "accountId");
    table.async("refresh_codex_account", refresh_codex_account, "accountId");
}

} // namespace helmwise
