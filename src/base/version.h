#pragma once

#include <string_view>

namespace helmwise {

/// Compares dotted versions part by part. A part that is no number counts as 0; "1.2.0" is newer than "1.2".
bool is_newer_version(std::string_view candidate, std::string_view current);

} // namespace helmwise
