#pragma once

#include "base/path.h"
#include "base/result.h"

#include <optional>
#include <vector>

namespace helmwise {

// A localized copy leaves the Codex that it was made from as it was, so taking the copy away needs no tool.

/// Whether that is all that English needs: Codex was not patched where it lies, nor a localized package registered.
bool only_copies_localized();

/// The tool's folder of copies in ~/.codex, where there is one.
std::optional<Path> localized_copies_folder();

/// Whether a Codex runs from a copy, or from a place that the system will not tell.
bool localized_copy_running();

/// The journal, the note that names a copy, and the copies in the tool's folder in ~/.codex. Returns the folders that
/// it removed. A failure stops it; what is left of a copy is then started no more.
Result<std::vector<Path>> remove_localized_copies();

/// The tool's markers of a patch in place and of a localized package, for a Codex that is being uninstalled.
void forget_localization_markers();

} // namespace helmwise
