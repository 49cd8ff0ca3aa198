/*
 * Compares dotted versions by the value of their parts.
 */
#include "base/version.h"

#include "base/text.h"

#include <cstdint>

namespace helmwise {

bool is_newer_version(std::string_view candidate, std::string_view current) {
    const auto number = [](std::string_view part) { return parse_integer<std::uint64_t>(part).value_or(0); };
    // The current version goes first, so true means it is strictly older: "1.9" comes before
    // "1.10".
    return std::ranges::lexicographical_compare(split(current, "."), split(candidate, "."), {}, number, number);
}

} // namespace helmwise
