#include "storage/folder_swap.h"

#include "base/text.h"
#include "platform/process.h"
#include "storage/atomic_file.h"
#include "storage/lock_file.h"
#include "storage/user_folders.h"

namespace helmwise {
namespace {

bool is_abandoned(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix))
        return false;
    const auto rest = name.substr(prefix.size());
    const auto owner = parse_integer<ProcessId>(rest.substr(0, rest.find_first_of("-.")));
    return owner && (*owner == platform::current_process_id() ||
                     std::ranges::count(platform::running_processes(), *owner, &platform::RunningProcess::id) == 0);
}

IoResult<> rename_folder(const Path& from, const Path& to, Duration patience) {
    IoResult<> moved;
    const auto is_settled = [&] {
        moved = platform::rename_path(from, to);
        return moved || moved.error().kind != IoError::Kind::access_denied;
    };
    wait_until(is_settled, patience, 100ms);
    return moved;
}

Result<Path> lock_file_of(const Path& folder) {
    return TRY(own_data_dir()) / (folder.filename() += "-install.lock");
}

} // namespace

Result<void, SwapError> FolderSwap::swap_in() const {
    using enum SwapError::Step;
    // Without the folder, a backup is no leftover but the only copy.
    if (platform::path_exists(folder)) {
        if (const auto cleared = discard_backup(); !cleared)
            return std::unexpected(SwapError{cleared.error(), clear_backup});
        if (const auto moved = rename_folder(folder, backup, patience); !moved)
            return std::unexpected(SwapError{moved.error(), move_aside});
    }

    const auto moved = rename_folder(staged, folder, patience);
    if (moved)
        return {};
    SwapError error{moved.error(), move_in};
    if (const auto restored = restore_backup(); !restored)
        error.restore_error = restored.error().message;
    return std::unexpected(std::move(error));
}

IoResult<> FolderSwap::swap_out() const {
    return rename_folder(folder, staged, patience);
}

IoResult<> FolderSwap::restore_backup() const {
    if (platform::path_exists(folder))
        return {};
    const auto moved = rename_folder(backup, folder, patience);
    return !moved && moved.error().is_not_found() ? IoResult<>() : moved;
}

IoResult<> FolderSwap::discard_backup() const {
    return platform::remove_tree(backup);
}

Result<platform::File> lock_installation(const Path& folder) {
    return explain(open_lock_file(TRY(lock_file_of(folder))), "锁定安装目录 {} 失败：{}", folder);
}

void recover_unless_locked(const Path& folder, const std::function<void()>& recover) {
    const auto turn = lock_path(folder);
    if (const auto file = lock_file_of(folder))
        if (const auto lock = try_lock_file(*file).value_or(std::nullopt))
            recover();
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
