/*
 * Makes the installation callable by name, as an asynchronous command that reports its progress.
 */
#include "claude_desktop_update/commands.h"

#include "claude_desktop_update/install.h"

namespace helmwise {

void register_claude_desktop_update_commands(CommandTable& table) {
    table.async("install_or_update_claude_desktop", install_or_update_claude_desktop, "onProgress");
}

} // namespace helmwise
