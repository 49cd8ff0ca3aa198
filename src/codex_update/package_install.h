#pragma once

#include "codex_update/compatible_install.h"
#include "ipc/progress.h"

namespace helmwise {

struct CodexInstallLimits {
    /// For Windows to report the package that it has accepted.
    Duration registration = 60s;
    /// For a managed copy to show its window.
    Duration launch = 30s;
};

struct CodexInstallOutcome {
    InstallMethod install_method;
    /// The registered package's folder, or the managed launcher.
    Path install_path;
    /// To be shown with the news of success.
    std::vector<std::string> notes;
    /// Why the compatible install was needed.
    std::optional<std::string> code;
};

/// Registers the package with Windows or, where that cannot be done, makes it the managed copy.
Result<CodexInstallOutcome> install_codex_package(const CodexPackageFile& package, const InstallChannel& progress,
                                                  const CodexInstallLimits& limits);

} // namespace helmwise
