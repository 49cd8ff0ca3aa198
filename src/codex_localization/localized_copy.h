#pragma once

#include "base/path.h"
#include "base/result.h"

#include <optional>

namespace helmwise {

// The tool may localize a copy of Codex, which it then names in a note. Everything here only reads, and reads anew.

/// Of a localized copy or a localized package. One that is damaged counts as none.
enum class LocalizedState { none, current, outdated };

bool localized_copy_note_exists();
/// The launcher of the copy that the note names, whatever the copy's state.
std::optional<Path> noted_copy_executable();

/// Whether the folder has a launcher, and an application archive with Chinese in it.
Result<> verify_localized_copy(const Path& folder);

/// Current only when the journal proves that the copy was made from Codex as it is installed now. `expected` is the
/// folder that it must have been made from; the copy's own app folder stands for the source that the copy names.
LocalizedState localized_copy_state(std::optional<std::string> expected = {});

} // namespace helmwise
