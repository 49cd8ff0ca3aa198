#include "codex_update/commands.h"

#include "codex_update/distribution.h"
#include "codex_update/install.h"

namespace helmwise {

void register_codex_update_commands(CommandTable& table) {
    const auto install = [](const InstallChannel& progress) { return install_or_update_codex(progress); };
    table.async("check_codex_update", check_codex_latest_version);
    table.async("install_or_update_codex", install, "onProgress");
}

} // namespace helmwise
