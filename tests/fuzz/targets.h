#pragma once

#include <map>
#include <string_view>

namespace helmwise::test {

/// Feeds any bytes to a family of parsers, and throws when one of them breaks a promise.
using FuzzTarget = void (*)(std::string_view input);

/// By the name of the target's folder in cases/.
const std::map<std::string_view, FuzzTarget>& fuzz_targets();

} // namespace helmwise::test
