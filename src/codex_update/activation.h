#pragma once

#include "base/time.h"
#include "codex_install/managed_folder.h"

#include <vector>

namespace helmwise {

struct ManagedActivation {
    Path launcher_path;
    /// To be shown with the news of success.
    std::vector<std::string> warnings;
};

/// Swaps the finished stage in, proves that it starts, and only then makes it the active Codex. A failure puts the
/// old copy back and removes the stage, or says what is left to repair.
Result<ManagedActivation> commit_managed_codex_install(const FolderSwap& swap, const Path& launcher_name,
                                                       Duration launch_limit);

} // namespace helmwise
