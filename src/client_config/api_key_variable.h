#pragma once

#include "base/result.h"
#include "codex_install/launch_command.h"

#include <optional>
#include <string>

namespace helmwise {

Result<std::optional<std::string>> read_api_key_env();
/// No key deletes the variable.
Result<> write_api_key_env(const std::optional<std::string>& key);

} // namespace helmwise
