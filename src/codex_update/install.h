#pragma once

#include "codex_update/package_install.h"

namespace helmwise {

/// Stops Codex, then downloads and installs its latest version, whatever is there now. One run at a time.
Result<> install_or_update_codex(const InstallChannel& progress, const CodexInstallLimits& limits = {});

} // namespace helmwise
