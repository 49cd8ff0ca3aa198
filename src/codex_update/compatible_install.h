#pragma once

#include "codex_update/activation.h"

namespace helmwise {

/// A downloaded package, and what the distribution manifest promised of it.
struct CodexPackageFile {
    Path path;
    std::string version;
    std::optional<std::string> sha256;
};

/// Makes the package the managed copy, for when Windows will not register it. Nobody checks its signature on this
/// route, so it needs its digest. The present copy is not touched until the new one is complete.
Result<ManagedActivation> install_codex_compatible(const CodexPackageFile& package, Duration launch_limit);

} // namespace helmwise
