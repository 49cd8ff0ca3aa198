#include "storage/atomic_file.h"

#include "base/cleanup.h"
#include "base/text.h"
#include "base/time.h"
#include "platform/files.h"
#include "platform/process.h"

#include <map>

namespace helmwise {
namespace {

using platform::File;

/// Entries are never removed, so a reference to one stays good without the map's lock.
class PathLocks {
public:
    std::mutex& entry(const std::string& key) {
        const std::scoped_lock lock(map_lock_);
        return entries_[key];
    }

private:
    std::mutex map_lock_;
    std::map<std::string, std::mutex> entries_;
};

PathLocks& PATH_LOCKS = immortal<PathLocks>();

bool is_link_to_file(const Path& path) {
    const auto info = platform::link_info(path);
    return info && info->type == platform::FileType::link && platform::is_file(path);
}

IoResult<> fill_and_close(File file, std::string_view content) {
    TRY(file.write(content));
    return file.flush_to_disk();
}

/// Leaves no half file after a failure.
IoResult<> write_new_file(const Path& path, std::string_view content) {
    auto written = fill_and_close(TRY(File::open(path, File::Mode::create_new)), content);
    if (!written)
        std::ignore = platform::remove_file(path);
    return written;
}

/// What the names of the file's drafts begin with.
std::string draft_stem(const Path& path) {
    const auto name = to_text(path.filename());
    const bool usable = !name.empty() && is_valid_utf8(name) && to_path(name) == path.filename();
    return usable ? name : "data";
}

constexpr std::string_view draft_mark = ".zarv-tmp-";

/// The process that made a draft, from the end of its name.
std::optional<ProcessId> draft_owner(std::string_view name) {
    const auto at = name.rfind(draft_mark);
    if (at == std::string_view::npos)
        return std::nullopt;
    const auto rest = name.substr(at + draft_mark.size());
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos || !parse_integer<std::uint64_t>(rest.substr(0, dash)))
        return std::nullopt;
    return parse_integer<ProcessId>(rest.substr(dash + 1));
}

/// A write through a link leaves its draft beside the file that the link leads to, wherever that is. There, among
/// files not ours, only a draft of that very file is one.
void add_drafts_beside_target(const Path& link, std::vector<std::pair<Path, ProcessId>>& drafts) {
    const auto target = platform::canonical_path(link);
    if (!target || !target->has_parent_path())
        return;
    const auto stem = draft_stem(*target);
    for (const auto& file : platform::list_folder(target->parent_path()).value_or(std::vector<Path>())) {
        const auto name = to_text(file.filename());
        if (const auto owner = draft_owner(name);
            owner && name.substr(0, name.rfind(draft_mark)) == stem && platform::is_file(file))
            drafts.emplace_back(file, *owner);
    }
}

/// Earlier builds named the drafts of the user's variables ".helmwise-<nanoseconds>", without a process. No write
/// lasts for minutes, so one as old as that was cut short.
bool is_old_style_draft_left_over(std::string_view name) {
    constexpr std::string_view mark = ".helmwise-";
    const auto written = name.starts_with(mark) ? parse_integer<std::uint64_t>(name.substr(mark.size())) : std::nullopt;
    constexpr std::uint64_t ten_minutes = 600'000'000'000;
    const std::uint64_t now = unix_nanoseconds();
    return written && *written < now && now - *written > ten_minutes;
}

} // namespace

std::unique_lock<std::mutex> lock_path(const Path& path) {
    return std::unique_lock(PATH_LOCKS.entry(to_lower(to_text(path))));
}

Path backup_path_for(const Path& path) {
    return Path(path) += ".bak";
}

Path sibling_temp_path(const Path& folder, const Path& path, std::string_view kind) {
    return folder / to_path(fmt::format("{}.zarv-{}-{}-{}", draft_stem(path), kind, unix_nanoseconds(),
                                        platform::current_process_id()));
}

void remove_abandoned_drafts(std::span<const Path> folders, const std::optional<Path>& old_style_folder) {
    std::vector<std::pair<Path, ProcessId>> drafts;
    for (const auto& folder : folders)
        for (const auto& file : platform::list_folder(folder).value_or(std::vector<Path>())) {
            const auto name = to_text(file.filename());
            if (const auto owner = draft_owner(name); owner && platform::is_file(file))
                drafts.emplace_back(file, *owner);
            else if (is_link_to_file(file))
                add_drafts_beside_target(file, drafts);
            else if (!owner && folder == old_style_folder && is_old_style_draft_left_over(name) &&
                     platform::is_file(file))
                std::ignore = platform::remove_file(file);
        }
    if (drafts.empty())
        return;
    // A folder reached both directly and through a link lists its drafts twice.
    std::ranges::sort(drafts);
    drafts.erase(std::ranges::unique(drafts).begin(), drafts.end());

    // A system that cannot see this process cannot tell of others, and leaves every draft to a later start. One that
    // runs counts, though the list of processes may lack it, as it lacks those of other users.
    if (!platform::process_exists(platform::current_process_id()))
        return;
    for (const auto& [file, owner] : drafts)
        if (!platform::process_exists(owner))
            std::ignore = platform::remove_file(file);
}

IoResult<std::optional<std::string>> read_file_if_present(const Path& path) {
    auto content = platform::read_file(path);
    if (!content && content.error().is_not_found())
        return std::nullopt;
    return TRY(std::move(content));
}

IoResult<> replace_file_atomically(const Path& path, std::string_view content) {
    if (!path.has_parent_path() || !path.has_relative_path())
        return io_failure("落盘路径没有父目录");
    if (is_link_to_file(path))
        return replace_file_atomically(TRY(platform::canonical_path(path)), content);
    TRY(platform::create_folders(path.parent_path()));

    const auto temporary = sibling_temp_path(path.parent_path(), path, "tmp");
    TRY(write_new_file(temporary, content));
    Cleanup discard([&] { std::ignore = platform::remove_file(temporary); });

    if (!platform::is_file(path))
        return platform::rename_path(temporary, path);
    auto replaced = platform::replace_file(path, temporary);
    if (replaced || platform::path_exists(path))
        return replaced;

    // The replacement failed half way and took the old file with it: the new one is now the only copy.
    // Whoever kept it from moving may still hold it; then the content is written once more, under the right name.
    if (platform::rename_path(temporary, path))
        return {};
    auto written = write_new_file(path, content);
    if (written)
        return written;
    // Nor can the name be taken yet, as while somebody still holds the deleted file. The next start removes the drafts
    // of processes that have gone, so the only copy goes under a name that it leaves alone, and the failure says where,
    // since the old file is gone. A rename needs no room, and only when it fails is the content written once more. Only
    // when that fails too does the draft stay.
    const auto kept = sibling_temp_path(path.parent_path(), path, "kept");
    if (platform::rename_path(temporary, kept))
        discard.dismiss();
    else if (!write_new_file(kept, content)) {
        discard.dismiss();
        return written;
    }
    return io_failure(fmt::format("原文件已不在，新内容只存为 {}：{}", to_text(kept), written.error().message),
                      written.error().kind);
}

IoResult<> write_file_atomic(const Path& path, std::string_view content) {
    const auto lock = lock_path(path);
    return replace_file_atomically(path, content);
}

IoResult<> write_file_with_backup(const Path& path, std::string_view content) {
    const auto lock = lock_path(path);
    if (const auto previous = platform::read_file(path); previous && !previous->empty())
        std::ignore = write_file_atomic(backup_path_for(path), *previous);
    return replace_file_atomically(path, content);
}

Path quarantine_corrupt_file(const Path& path) {
    if (!path.has_parent_path() || !platform::path_exists(path))
        return path;
    const auto aside = sibling_temp_path(path.parent_path(), path, "broken");
    return platform::rename_path(path, aside) ? aside : path;
}

} // namespace helmwise
