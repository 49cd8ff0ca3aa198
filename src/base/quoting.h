#pragma once

#include <span>
#include <string>
#include <string_view>

namespace helmwise {

/// A PowerShell string literal, quotes included, that stands for exactly this text.
std::string quote_for_powershell(std::string_view text);

/// The command line that an ordinary Windows program splits back into these arguments.
std::string windows_command_line(std::span<const std::string> arguments);

/// The same for cmd.exe, which has rules of its own. The first argument is its "/c". Starting a child
/// named cmd.exe applies this by itself. cmd has no way to pass a quotation mark or a line break on.
std::string cmd_command_line(std::span<const std::string> arguments);
/// That command line needs this variable to hold "%".
inline constexpr std::string_view cmd_percent_variable = "HELMWISE_PERCENT";

} // namespace helmwise
