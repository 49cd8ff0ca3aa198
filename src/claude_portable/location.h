#pragma once

#include "base/path.h"

#include <optional>
#include <string>

// The portable copy of Claude Desktop: its package as we unpacked it ourselves.
namespace helmwise {

/// Nothing without LOCALAPPDATA. The folder need not exist.
std::optional<Path> portable_claude_root();

/// The main executable of the copy in that folder.
std::optional<Path> claude_executable_in(const Path& root);
/// Of the portable copy, which is put back first if an install died after moving it aside.
std::optional<Path> find_portable_claude_executable();

/// Than the package that Windows keeps in that folder. False when either version is unknown.
bool is_portable_claude_newer(const Path& package_folder);

/// Of the portable copy, or else of the package that Windows has installed.
std::optional<std::string> claude_desktop_version();

} // namespace helmwise
