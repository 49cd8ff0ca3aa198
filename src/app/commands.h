#pragma once

#include "ipc/command_table.h"
#include "platform/web_window.h"

namespace helmwise {

/// Enters every command of the program. The window must outlive the table.
void register_commands(CommandTable& table, platform::Window& window);

} // namespace helmwise
