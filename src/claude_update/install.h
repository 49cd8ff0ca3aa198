#pragma once

#include "base/time.h"
#include "ipc/progress.h"

namespace helmwise {

/// Runs the vendor's install script, one run at a time. What the script fetches and checks is the vendor's business.
Result<> install_or_update_claude(const ClientInstallChannel& progress, Duration script_limit = 600s);

/// The telemetry code for a failure's message.
std::string_view classify_claude_install_error(std::string_view message);

} // namespace helmwise
