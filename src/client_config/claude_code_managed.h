#pragma once

#include <optional>
#include <string>
#include <string_view>

// An administrator's managed settings of Claude Code outrank the user's settings.json, and the program cannot
// change them.
namespace helmwise {

/// Where they would keep Claude Code from our connection alone, at the address `gateway_root` with `token`: they give
/// the gateway a credential or header of theirs, or take Claude Code away from it. Says which file and which setting.
std::optional<std::string> managed_settings_in_our_way(std::string_view gateway_root, std::string_view token);

} // namespace helmwise
