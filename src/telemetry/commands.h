/*
 * Declares the function that adds the telemetry commands to a command table.
 */
#pragma once

#include "ipc/command_table.h"

namespace helmwise {

void register_telemetry_commands(CommandTable& table);

} // namespace helmwise
