#pragma once

#include "base/time.h"
#include "codex_localization/tool_run.h"

namespace helmwise {

struct LogWatch {
    Duration limit = 15min;
    Duration interval = 300ms;
};

/// Asks the user for administrator rights. A tool that has them is out of our reach: all we learn of it is what it
/// writes into a log file, and at the limit it may still be running.
Result<> run_localization_tool_elevated(const ToolRun& run, const LogWatch& watch = {});

/// Elevates at once for a Codex that the user cannot write to, and otherwise when a hidden run fails for want of
/// rights.
Result<> run_localization_tool_with_elevation(const ToolRun& run, bool user_is_admin);

} // namespace helmwise
