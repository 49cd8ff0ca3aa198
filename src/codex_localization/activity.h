#pragma once

#include "base/path.h"

#include <optional>

namespace helmwise {

// Codex can be in Chinese in four ways: patched in place, as a patched managed install, as a localized copy, and as
// a registered localized package. Whatever cannot be established counts as "no".

/// In any of the four. For `expected_codex_path` see `localized_copy_state`.
bool codex_localization_active(const std::optional<std::string>& expected_codex_path = {});

/// The launcher to start in the place of Codex's own: that of a current copy, unless a localized package or
/// a patch in place has superseded the copy.
std::optional<Path> localized_codex_copy_executable();

} // namespace helmwise
