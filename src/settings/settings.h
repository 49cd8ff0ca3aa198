#pragma once

#include "base/path.h"

#include <optional>
#include <string>
#include <string_view>

namespace helmwise::settings {

/// A value that the operator supplies at build time. CMakeLists.txt beside this file lists them.
struct Setting {
    std::string_view name;
    std::string_view built_in;

    std::string operator()() const;
};

#include "settings/values.inc"

/// "host:port" that takes every https connection in the place of the URL's own. The program has none.
std::optional<std::string> connect_to();
/// A PEM file that takes the place of the built-in roots. The program has none.
std::optional<Path> trusted_roots_file();

} // namespace helmwise::settings
