#pragma once

#include "codex_update/package_install.h"

namespace helmwise {

/// Downloads the latest version of Codex and, once the package is checked, stops Codex and installs it, whatever is
/// there now. One run at a time.
Result<> install_or_update_codex(const InstallChannel& progress, const CodexInstallLimits& limits = {});

} // namespace helmwise
