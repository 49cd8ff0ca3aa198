#pragma once

#include "base/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace helmwise {

/// What the mirror's manifest says of the newest package. Without a manifest nothing is known.
struct ClaudeDesktopRelease {
    std::optional<std::string> version;
    std::optional<std::uint64_t> content_length;
    /// Lower-case hexadecimal.
    std::optional<std::string> sha256;
};

/// The package always comes from here, whatever address the manifest names.
std::string claude_desktop_package_url();

/// Null when there is none to be had.
Json fetch_claude_desktop_manifest();
/// Size and digest count only when both are well-formed and describe a package on a trusted host.
ClaudeDesktopRelease read_claude_desktop_release(const Json& manifest);

/// An https address on the mirror, one of the vendor's two hosts or our own site. Their subdomains do not count.
bool is_trusted_download_url(std::string_view url);

} // namespace helmwise
