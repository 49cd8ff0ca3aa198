#pragma once

#include "base/client_kind.h"
#include "base/result.h"
#include "base/time.h"

#include <string>
#include <vector>

namespace helmwise {

/// Image names such as "Codex.exe", or "codex" where programs have no extension; their ASCII case and surrounding
/// blanks do not matter.
using ProcessNames = std::vector<std::string>;

/// The two Claude clients share a name, so each is taken for the other.
ProcessNames client_process_names(ClientKind kind);

/// False, too, when the system will not list its processes.
bool is_any_process_running(const ProcessNames& names);

/// Which of Codex's programs runs: where the desktop one has a name of its own, the command-line one alone, its TUI or
/// the app-server that the TUI leaves running, is told apart, for no tray shows it.
enum class CodexProgram { none, desktop, command_line };
CodexProgram running_codex_program();
bool wait_for_any_process(const ProcessNames& names, Duration limit = 12s);

/// Up to three passes of taskkill, each followed by up to 25 pauses.
Result<> kill_processes_by_name(const ProcessNames& names, Duration pause = 200ms);

} // namespace helmwise
