#pragma once

#include "codex_localization/localized_copy.h"

namespace helmwise {

// Instead of making a copy, the tool may patch the installed Codex in place, or register a localized package beside
// the official one. It leaves a marker for either; one that cannot be read counts as none. Where there is a marker,
// these ask PowerShell about Codex, which can take seconds.

/// Whether the patch was made to the Codex that is active now.
bool in_place_localization_current();
/// Whether it was made to another version, and went with the update.
bool in_place_localization_outdated();

/// Outdated when the official package is newer than the one that the localized package was built from.
LocalizedState registered_localization_state();
/// What to tell the user about an outdated package.
std::string stale_registered_localization_detail();
/// The id under which Windows starts the localized package, if that is current.
std::optional<std::string> registered_localization_app_id();
/// Where the localized package lies, whatever its state.
std::optional<Path> registered_localization_folder();

/// By the names of its folders alone.
bool path_in_localized_copy(const Path& path);

} // namespace helmwise
