#pragma once

#include "client_config/adapter.h"

// The four implementations, for `new_client_config_adapter` to choose from.
namespace helmwise {

std::unique_ptr<ClientConfigAdapter> new_codex_adapter(ClientPaths paths);
std::unique_ptr<ClientConfigAdapter> new_workbuddy_adapter(ClientPaths paths);
std::unique_ptr<ClientConfigAdapter> new_claude_desktop_adapter(ClientPaths paths);
std::unique_ptr<ClientConfigAdapter> new_claude_code_adapter(ClientPaths paths);

} // namespace helmwise
