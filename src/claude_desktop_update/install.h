#pragma once

#include "ipc/progress.h"

namespace helmwise {

/// Installs the newest release as a Windows package, or else as the portable copy. When neither works, the package is
/// opened for the user and stays in the temporary folder. One run at a time.
Result<> install_or_update_claude_desktop(const ClientInstallChannel& progress);

/// The telemetry code for a failure's message.
std::string_view classify_claude_desktop_error(std::string_view message);

} // namespace helmwise
