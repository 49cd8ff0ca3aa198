#pragma once

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace helmwise {

using Path = std::filesystem::path;

/// The only two conversions between text and paths. The standard ones throw on what is not valid Unicode.
Path to_path(std::string_view text);
std::string to_text(const Path& path);

/// Whether the folder's components lead those of the path. That proves something only for canonical paths.
bool is_inside(const Path& path, const Path& folder);

} // namespace helmwise

template <>
struct fmt::formatter<helmwise::Path> : formatter<string_view> {
    auto format(const helmwise::Path& path, format_context& context) const {
        return formatter<string_view>::format(helmwise::to_text(path), context);
    }
};
