#include "storage/folder_swap.h"

#include "base/text.h"
#include "platform/files.h"
#include "platform/process.h"

namespace helmwise {
namespace {

bool is_abandoned(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix))
        return false;
    const auto owner = parse_integer<ProcessId>(split(name.substr(prefix.size()), "-").front());
    return owner && (*owner == platform::current_process_id() ||
                     std::ranges::count(platform::running_processes(), *owner, &platform::RunningProcess::id) == 0);
}

} // namespace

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
    if (platform::path_exists(folder))
        return {};
    const auto moved = platform::rename_path(backup, folder);
    return !moved && moved.error().is_not_found() ? IoResult<>() : moved;
}

IoResult<> FolderSwap::discard_backup() const {
    return platform::remove_tree(backup);
}

std::vector<Path> abandoned_folders(const Path& parent, std::string_view prefix) {
    auto folders = platform::list_folder(parent).value_or(std::vector<Path>());
    std::erase_if(folders, [&](const Path& folder) { return !is_abandoned(to_text(folder.filename()), prefix); });
    return folders;
}

void remove_abandoned_folders(const Path& parent, std::string_view prefix) {
    for (const auto& folder : abandoned_folders(parent, prefix))
        std::ignore = platform::remove_tree(folder);
}

} // namespace helmwise
