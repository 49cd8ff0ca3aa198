#pragma once

#include "ipc/command_table.h"

namespace helmwise {

void register_customer_account_commands(CommandTable& table);

} // namespace helmwise
