#pragma once

#include "base/result.h"
#include "platform/process.h"

namespace helmwise {

// The localization tool is an outside program: a Node runtime, a patch script and their resources. It comes in the
// language pack and is kept in a folder of ours, one for each version.

inline constexpr std::string_view LOCALIZATION_TOOL_VERSION = "0.1.10-zarv17";

Result<Path> localization_tool_dir();

/// The runtime with the patch script as its first argument. Neither need exist.
Result<ProcessCommand> localization_tool_command();

/// Whether all of the tool's files are there, of a plausible size and really inside the folder, and name that version.
Result<> check_localization_tool_cache(const Path& folder, std::string_view version = LOCALIZATION_TOOL_VERSION);
bool localization_tool_ready();

/// From a pack whose digest has been verified. The tool that is there stays until the new one has passed its check.
/// One install at a time.
Result<> install_localization_tool(const Path& language_pack);

} // namespace helmwise
