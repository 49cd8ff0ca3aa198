#pragma once

#include "ipc/command_table.h"

namespace helmwise {

void register_client_runtime_commands(CommandTable& table);

} // namespace helmwise
