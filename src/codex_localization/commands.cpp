/*
 * Binds the localization check and the localization run to the command names and argument names
 * they are called by.
 */
#include "codex_localization/commands.h"

#include "codex_localization/apply.h"

namespace helmwise {

void register_codex_localization_commands(CommandTable& table) {
    table.async("check_codex_localization", check_codex_localization);
    table.async("apply_codex_localization", apply_codex_localization, "action", "onProgress");
}

} // namespace helmwise
