#pragma once

#include "ipc/command_table.h"

namespace helmwise {

void register_marketplace_commands(CommandTable& table);

} // namespace helmwise
