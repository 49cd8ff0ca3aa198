#pragma once

#include <set>
#include <string>
#include <string_view>

namespace helmwise {

struct Caller {
    std::string_view window_label;
    /// Whether the calling document is the page of the bundle.
    bool is_local;
};

/// Whether a URL, as a web view has normalised it, lies in that origin.
bool is_in_origin(std::string_view url, std::string_view origin);

/// The shell's own commands, as against the program's, are named "plugin:<module>|<command>".
bool is_built_in_command(std::string_view command);

/// The built-in commands that the local page may call in the main window. Nobody else is granted any.
const std::set<std::string, std::less<>>& granted_commands();

/// The program's own commands need no grant, but only the local page may call them.
bool is_allowed(std::string_view command, const Caller& caller);

} // namespace helmwise
