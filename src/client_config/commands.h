#pragma once

#include "client_config/app_state.h"
#include "ipc/command_table.h"

namespace helmwise {

/// The state must outlive every call.
void register_client_config_commands(CommandTable& table, AppState& state);

} // namespace helmwise
