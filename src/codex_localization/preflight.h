#pragma once

#include "base/result.h"

#include <vector>

namespace helmwise {

/// A localized package, even an outdated one, is enough.
Result<> require_codex_for_localization();

/// What points the tool at the active Codex. Without one there are none, and the tool looks for itself.
std::vector<std::string> codex_path_arguments();

} // namespace helmwise
