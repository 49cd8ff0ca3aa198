#include "claude_update/commands.h"

#include "claude_update/install.h"
#include "claude_update/update_check.h"

namespace helmwise {

void register_claude_update_commands(CommandTable& table) {
    const auto install = [](const ClientInstallChannel& progress) { return install_or_update_claude(progress); };
    table.async("check_claude_update", check_claude_update);
    table.async("install_or_update_claude", install, "onProgress");
}

} // namespace helmwise
