#pragma once

#include <string_view>

namespace helmwise {

/// Turns the process into the windowed application, and ends it when the window has closed.
[[noreturn]] void run();

/// Runs the fatal-error hook and ends the process with code 101. Only standard error hears the message.
[[noreturn]] void end_with_fatal_error(std::string_view message);

} // namespace helmwise
