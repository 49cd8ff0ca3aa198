#pragma once

#include "base/path.h"

#include <optional>

namespace helmwise {

// Paths that we share with the localization tool. They are judged as text, by Windows' rules on every system.

/// What the tool keeps under that name in ~/.codex. It knows no other home than USERPROFILE.
std::optional<Path> localization_file(std::string_view name);

/// Case, the kind of slash, final separators and a verbatim prefix do not count. A blank `a` equals nothing.
bool paths_equal(std::string_view a, std::string_view b);

/// Whether a whole component is that name, in any ASCII case.
bool has_path_component(const Path& path, std::string_view name);

} // namespace helmwise
