#pragma once

#include "ipc/command_table.h"

namespace helmwise {

/// Enters every command of the program.
void register_commands(CommandTable& table);

} // namespace helmwise
