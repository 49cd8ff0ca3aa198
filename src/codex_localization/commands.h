/*
 * Declares the function that adds the localization commands to a table.
 */
#pragma once

#include "ipc/command_table.h"

namespace helmwise {

void register_codex_localization_commands(CommandTable& table);

} // namespace helmwise
