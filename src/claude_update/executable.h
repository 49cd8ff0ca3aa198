#pragma once

#include "base/path.h"

#include <optional>
#include <string>

// The installed Claude Code. Whatever cannot be established is "nothing".
namespace helmwise {

std::optional<Path> find_claude_code_executable();

/// Runs the program, for up to fifteen seconds.
std::optional<std::string> claude_code_version(const Path& executable);
std::optional<std::string> installed_claude_code_version();

/// The first run of digits and dots that is exactly three numbers.
std::optional<std::string> version_from_output(std::string_view output);

} // namespace helmwise
