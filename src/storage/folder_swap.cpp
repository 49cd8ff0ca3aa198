#include "storage/folder_swap.h"

#include "platform/files.h"

namespace helmwise {

Result<void, SwapError> FolderSwap::swap_in() const {
    using enum SwapError::Step;
    // Without the folder, a backup is no leftover but the only copy.
    if (platform::path_exists(folder)) {
        if (const auto cleared = discard_backup(); !cleared)
            return std::unexpected(SwapError{cleared.error(), clear_backup});
        if (const auto moved = platform::rename_path(folder, backup); !moved)
            return std::unexpected(SwapError{moved.error(), move_aside});
    }

    const auto moved = platform::rename_path(staged, folder);
    if (moved)
        return {};
    SwapError error{moved.error(), move_in};
    if (const auto restored = restore_backup(); !restored)
        error.restore_error = restored.error().message;
    return std::unexpected(std::move(error));
}

IoResult<> FolderSwap::restore_backup() const {
    if (platform::path_exists(folder) || !platform::path_exists(backup))
        return {};
    return platform::rename_path(backup, folder);
}

IoResult<> FolderSwap::discard_backup() const {
    return platform::remove_tree(backup);
}

} // namespace helmwise
