#pragma once

#include "ipc/command_table.h"
#include "shell/app_config.h"

namespace helmwise {

/// The program's two commands that belong to the shell.
void register_shell_commands(CommandTable& table, platform::Window& window);

/// What the built-in commands act on. All of it must outlive every task.
struct Shell {
    const AppContext& context;
    platform::Window& window;
    Updater& updater;
    /// Set when the program is to start again after its window has closed.
    bool& restart_requested;
};

/// Those of the granted "plugin:…" commands that this shell provides.
void register_built_in_commands(CommandTable& table, Shell shell);

} // namespace helmwise
