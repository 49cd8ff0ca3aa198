#include "codex_oauth/commands.h"

#include "codex_oauth/login.h"

namespace helmwise {

void register_codex_oauth_commands(CommandTable& table) {
    table.async("start_codex_oauth_login", start_codex_oauth_login, "onProgress");
}

} // namespace helmwise
