#pragma once

#include "base/time.h"
#include "storage/folder_swap.h"

#include <vector>

namespace helmwise {

struct ManagedActivation {
    Path launcher_path;
    /// To be shown with the news of success.
    std::vector<std::string> warnings;
    bool no_sandbox = false;
};

/// The managed root, with a stage and a backup path that no other install uses.
FolderSwap new_managed_swap(const Path& root);

/// Swaps the finished stage in, proves that it starts, and only then makes it the active Codex. A failure puts the
/// old copy back and removes the stage, or says what is left to repair.
Result<ManagedActivation> commit_managed_codex_install(const FolderSwap& swap, const Path& launcher_name,
                                                       Duration launch_limit);

/// After an install that died: puts back the copy it had moved aside and removes what it had unpacked.
void recover_interrupted_activation();

} // namespace helmwise
