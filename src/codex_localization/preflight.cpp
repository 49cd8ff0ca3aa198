/*
 * Checks before a run that there is a Codex to localize, and builds the arguments that direct the
 * tool to it.
 */
#include "codex_localization/preflight.h"

#include "codex_install/discovery.h"
#include "codex_localization/markers.h"
#include "platform/files.h"

namespace helmwise {

Result<> require_codex_for_localization() {
    // The package's state is asked for only when no active install is found.
    if (!detect_active_codex_install() && registered_localization_state() == LocalizedState::none)
        return fail("尚未检测到可用的 Codex，请先完成安装，再进行汉化。");
    return {};
}

std::vector<std::string> codex_path_arguments() {
    const auto install = detect_active_codex_install();
    if (!install || !platform::is_folder(install->root))
        return {};
    return {"--codex-path", to_text(install->root)};
}

} // namespace helmwise
