#pragma once

#include "ipc/update_status.h"

namespace helmwise {

using ClaudeUpdateStatus = UpdateStatus;

/// Compares the installed Claude Code with the npm registry's latest. A failure only leaves a version unknown.
ClaudeUpdateStatus check_claude_update();

} // namespace helmwise
