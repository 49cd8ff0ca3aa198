#pragma once

#include "base/path.h"

#include <mutex>
#include <optional>
#include <string>

// The installed Claude Code. Whatever cannot be established is "nothing".
namespace helmwise {

std::optional<Path> find_claude_code_executable();

/// While this is held, no claude.exe runs only because we are asking for its version.
[[nodiscard]] std::unique_lock<std::mutex> lock_claude_code_version_query();

/// Runs the program, for up to fifteen seconds.
std::optional<std::string> claude_code_version(const Path& executable);
std::optional<std::string> installed_claude_code_version();

/// The first run of digits and dots that is exactly three numbers.
std::optional<std::string> version_from_output(std::string_view output);

} // namespace helmwise
