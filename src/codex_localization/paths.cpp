/*
 * Builds paths below ~/.codex and compares paths as text without touching the disk. Equality
 * reduces both sides to one key, so spelling differences vanish before the comparison.
 */
#include "codex_localization/paths.h"

#include "base/text.h"
#include "platform/environment.h"

namespace helmwise {
namespace {

// "//?/C:/Apps/" first becomes "\\?\c:\apps\", then loses its prefix and final separator to give
// "c:\apps".
std::string path_compare_key(std::string_view path) {
    constexpr std::string_view verbatim = R"(\\?\)";
    // Lower case, because the key has been lowered before it is compared. "\\?\UNC\host\share"
    // becomes "\\host\share".
    constexpr std::string_view verbatim_share = R"(\\?\unc\)";
    const auto starts_with_drive = [](std::string_view text) {
        return !text.empty() && is_ascii_letter(text.front()) && text.substr(1).starts_with(":\\");
    };

    auto key = to_lower(replace_all(trim(path), "/", "\\"));
    if (key.starts_with(verbatim_share))
        key.replace(0, verbatim_share.size(), R"(\\)");
    else if (key.starts_with(verbatim) && starts_with_drive(key.substr(verbatim.size())))
        key.erase(0, verbatim.size());
    return std::string(strip_end(key, "\\"));
}

} // namespace

std::optional<Path> localization_file(std::string_view name) {
    return platform::environment_path("USERPROFILE").transform([&](const Path& home) {
        return home / ".codex" / name;
    });
}

bool paths_equal(std::string_view a, std::string_view b) {
    return !is_blank(a) && path_compare_key(a) == path_compare_key(b);
}

bool has_path_component(const Path& path, std::string_view name) {
    const auto text = replace_all(to_text(path), "/", "\\");
    return std::ranges::any_of(split(text, "\\"),
                               [&](std::string_view component) { return equals_ignore_ascii_case(component, name); });
}

} // namespace helmwise
