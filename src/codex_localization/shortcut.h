#pragma once

#include "base/result.h"

namespace helmwise {

/// The Start menu's own entry starts the English Codex, so a localized copy gets a shortcut there and on the Desktop.
/// Without `create`, and when Codex is localized in a way that needs none, both are removed.
Result<> sync_localized_codex_shortcut(bool create);

} // namespace helmwise
