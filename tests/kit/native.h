#pragma once

#include "platform/process.h"

#include <optional>
#include <string>

// What tests need of the operating system and the program does not.
namespace helmwise::test {

#ifdef _WIN32
inline constexpr bool on_windows = true;
#else
inline constexpr bool on_windows = false;
#endif

/// Makes the standard streams binary, and a write to a closed connection an ordinary error.
void prepare_process();

/// Of this process; no value removes the variable.
void set_environment(const std::string& name, const std::optional<std::string>& value);
void end_process(ProcessId process);

/// Copies of this process's own streams, for a child to inherit.
platform::File standard_output();
platform::File standard_error();

/// The name under which the desktop looks for the default browser, once `register_browser` has been called.
inline constexpr std::string_view browser_name = on_windows ? "browser.exe" : "xdg-open";
void register_browser(const Path& program);

/// A visible top-level window that lasts as long as the process. Linux has none.
void open_window(const std::string& class_name);

} // namespace helmwise::test
