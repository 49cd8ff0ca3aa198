#pragma once

#include "ipc/command_table.h"

namespace helmwise {

void register_claude_update_commands(CommandTable& table);

} // namespace helmwise
