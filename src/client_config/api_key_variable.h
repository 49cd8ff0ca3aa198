#pragma once

#include "base/result.h"

#include <optional>
#include <string>

namespace helmwise {

/// The user variable through which Codex gets the gateway key.
inline constexpr std::string_view api_key_variable = "ZARV_API_KEY";

Result<std::optional<std::string>> read_api_key_env();
/// No key deletes the variable.
Result<> write_api_key_env(const std::optional<std::string>& key);

} // namespace helmwise
