#include "base/relative_path.h"

#include "base/text.h"

namespace helmwise {
namespace {

/// An extension does not make a device a file.
bool is_device_name(std::string_view name) {
    const auto stem = to_ascii_lower(strip_end(name.substr(0, name.find('.')), " "));
    if (!stem.starts_with("com") && !stem.starts_with("lpt"))
        return is_one_of(stem, {"con", "prn", "aux", "nul", "conin$", "conout$"});
    return is_one_of(stem.substr(3), {"1", "2", "3", "4", "5", "6", "7", "8", "9", "¹", "²", "³"});
}

bool is_ordinary_name(std::string_view name) {
    return is_valid_utf8(name) && name.find_first_of(R"(<>:"|?*)") == name.npos && !has_control_character(name) &&
           !name.ends_with('.') && !name.ends_with(' ') && !is_device_name(name);
}

} // namespace

std::optional<RelativePath> RelativePath::parse(std::string_view text) {
    const auto with_slashes = replace_all(text, "\\", "/");
    RelativePath path;
    for (const auto name : split(with_slashes, "/")) {
        if (is_one_of(name, {"", "."}) && !path.components_.empty())
            continue;
        if (name.empty() || !is_ordinary_name(name))
            return std::nullopt;
        path.components_.emplace_back(name);
    }
    return path;
}

std::string RelativePath::text() const {
    return join(components_, "/");
}

std::string RelativePath::folded_text() const {
    return to_file_name_case(text());
}

Path RelativePath::below(Path folder) const {
    for (const auto& name : components_)
        folder /= to_path(name);
    return folder;
}

} // namespace helmwise
