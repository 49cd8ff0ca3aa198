#include "base/path.h"

#include "base/text.h"

namespace helmwise {
namespace {

constexpr bool paths_are_utf16 = sizeof(Path::value_type) == sizeof(char16_t);

} // namespace

Path to_path(std::string_view text) {
    if constexpr (paths_are_utf16) {
        const auto units = utf8_to_utf16(text);
        return Path::string_type(units.begin(), units.end());
    }
    return Path::string_type(text.begin(), text.end());
}

std::string to_text(const Path& path) {
    const auto& native = path.native();
    if constexpr (paths_are_utf16)
        return utf16_to_utf8(std::u16string(native.begin(), native.end()));
    return {native.begin(), native.end()};
}

bool is_inside(const Path& path, const Path& folder) {
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

} // namespace helmwise
