#pragma once

#include "platform/process.h"

#include <string>
#include <vector>

namespace helmwise::platform {

/// Why the desktop started nothing: ShellExecute's result, 32 or less.
struct ShellError {
    int code;
};

/// Hands an address to the user's default program for it, without waiting.
Result<void, ShellError> open_with_default_program(std::string_view address);

/// Asks the user for administrator rights and starts the program in a window of its own, without waiting.
/// The command's environment does not apply. Linux has no such prompt: the program runs with the user's rights.
Result<void, ShellError> start_elevated(const ProcessCommand& command);
bool is_user_an_admin();

struct TopLevelWindow {
    std::string class_name;
    ProcessId owner;
};

/// None on Linux.
std::vector<TopLevelWindow> visible_windows();

} // namespace helmwise::platform
