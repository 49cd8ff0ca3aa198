#pragma once

#include <span>
#include <string>

namespace helmwise {

inline constexpr std::string_view installer_report_switch = "--report-installer-event";

/// Records the event that the arguments, the switch first, describe:
///
///     started|succeeded|failed --installer-session ID
///     failed --installer-session ID --installer-error installation_failed|installation_cancelled
///
/// Returns the exit code: 0 when it was recorded, 1 when that failed, 2 for any other arguments.
int run_installer_report(std::span<const std::string> arguments);

} // namespace helmwise
