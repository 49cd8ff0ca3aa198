#pragma once

#include "platform/process.h"

namespace helmwise {

/// Whether managed metadata lies beside it, valid or not.
bool is_managed_codex_executable(const Path& executable);

/// Runs a managed launcher in its own folder, with its own command-line tool and none of the registered package's.
ProcessCommand managed_codex_command(const Path& executable, std::vector<std::string> arguments);

/// For any Codex. A managed one is started in the form that was recorded for it.
ProcessCommand build_codex_launch_command(const Path& executable, std::vector<std::string> arguments = {});

} // namespace helmwise
