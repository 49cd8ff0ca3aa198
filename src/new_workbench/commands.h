#pragma once

#include "ipc/command_table.h"

namespace helmwise {

void register_new_workbench_commands(CommandTable& table);

} // namespace helmwise
