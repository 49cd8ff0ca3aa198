#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace helmwise {

/// An absolute URL, read the way a browser reads it.
struct Url {
    std::string text;                  ///< The whole URL, normalised.
    std::string scheme;                ///< Lower-case.
    std::string host;                  ///< Lower-case, IPv6 in brackets; empty in a URL such as "mailto:a@b".
    std::optional<std::uint16_t> port; ///< Absent when it is the scheme's own.
    bool has_credentials = false;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    static std::optional<Url> parse(std::string_view text);
    /// Follows a reference, relative or absolute, from here.
    std::optional<Url> resolve(std::string_view reference) const;

    bool is_web() const { return scheme == "http" || scheme == "https"; }
    bool is_loopback() const;
    /// "https://host:port"
    std::string origin() const;
};

bool is_https_url(std::string_view text);

/// A path as a person reads it, and as a browser shows it: the escapes of characters beyond ASCII give those
/// characters back, unless they show no glyph. Every other escape stays, so that parsing the path again gives the
/// same URL.
std::string readable_path(std::string_view path);

} // namespace helmwise
