#include "claude_portable/install.h"

#include "base/text.h"
#include "claude_portable/location.h"
#include "net/download.h"
#include "platform/process.h"
#include "storage/folder_swap.h"
#include "storage/temporary_path.h"
#include "storage/zip_archive.h"

namespace helmwise {
namespace {

std::string staging_prefix(const Path& root) {
    return fmt::format("{}.partial-", root.filename());
}

/// The backup's name has no process id in it, so that the next run finds it.
FolderSwap swap_for(const Path& root) {
    return {.folder = root,
            .staged = root.parent_path() / fmt::format("{}{}", staging_prefix(root), platform::current_process_id()),
            .backup = Path(root) += ".backup"};
}

/// An entry with an unsafe name is left out, like any other that is not wanted.
Result<std::vector<PlacedEntry>> wanted_entries(const ZipArchive& archive) {
    std::vector<PlacedEntry> wanted;
    for (const auto& entry : TRY(explain(archive.package_entries(), "读取安装包失败：{}")))
        if (const auto path = RelativePath::parse(entry.name); path && is_portable_package_entry(entry.name))
            wanted.push_back({entry, *path});
    return wanted;
}

Result<> unpack_package(const Path& package, const Path& folder, const UnpackListener& on_progress) {
    auto file = TRY(explain(platform::File::open(package, platform::File::Mode::read), "打开安装包失败：{}"));
    auto archive = TRY(explain(ZipArchive::open(std::move(file)), "安装包不是有效的 MSIX：{}"));
    const auto wanted = TRY(wanted_entries(archive));

    std::uint64_t total = 0;
    for (const auto& [entry, path] : wanted)
        total += entry.has_folder_name() ? 0 : entry.size;

    std::uint64_t done = 0;
    const auto count = [&](std::string_view block) { on_progress(done += block.size(), total); };
    const UnpackMessages messages{"创建目录失败：{}", "写入 {1} 失败：{0}", "解压失败：{}", "写入失败：{}"};
    for (const auto& [entry, path] : wanted)
        TRY(archive.unpack(entry, path.below(folder), messages, count));
    return {};
}

Result<> activate(const FolderSwap& swap) {
    const auto swapped = swap.swap_in();
    if (!swapped && swapped.error().restore_error)
        return fail("启用便携版失败：{}；原来的便携版未能放回，现位于 {}：{}", swapped.error(), swap.backup,
                    *swapped.error().restore_error);
    TRY(explain(swapped, "启用便携版失败：{}"));
    std::ignore = swap.discard_backup(); // What stays, the next swap clears.
    return {};
}

void undo_interrupted(const FolderSwap& swap) {
    std::ignore = swap.restore_backup();
    remove_abandoned_folders(swap.folder.parent_path(), staging_prefix(swap.folder));
}

} // namespace

Result<Path> install_claude_desktop_portable(const Path& package, const UnpackListener& on_progress) {
    const auto root = portable_claude_root();
    if (!root)
        return fail("读不到 LOCALAPPDATA");
    const auto lock = TRY(lock_installation(*root));
    const auto swap = swap_for(*root);
    undo_interrupted(swap);

    const TemporaryPath staging(swap.staged);
    TRY(explain(platform::create_folders(swap.staged), "创建目录失败：{}"));
    TRY(unpack_package(package, swap.staged, on_progress));
    const auto executable = claude_executable_in(swap.staged);
    if (!executable)
        return fail("解包完成但没找到主程序");
    TRY(activate(swap));
    return *root / executable->lexically_relative(swap.staged);
}

void recover_portable_claude() {
    const auto root = portable_claude_root();
    if (!root || !platform::is_folder(root->parent_path()))
        return;
    auto swap = swap_for(*root);
    swap.patience = 0s; // The window may be waiting, and the next look tries again.
    recover_unless_locked(*root, [&] { undo_interrupted(swap); });
}

bool is_portable_package_entry(std::string_view name) {
    const auto path = to_ascii_lower(replace_all(name, "\\", "/"));
    return path.starts_with("app/") || path.starts_with("assets/") || path == "appxmanifest.xml" ||
           path.ends_with(".pri");
}

UnpackListener portable_unpack_progress(ClientInstallChannel channel) {
    return [channel = std::move(channel), reported = 0](std::uint64_t done, std::uint64_t total) mutable {
        const auto percent = percent_of(done, total).value_or(0);
        if (percent < 100 && percent < reported + 5)
            return;
        reported = percent;
        channel.send({InstallStage::portable, percent, fmt::format("正在解压便携版 {}%", percent), done, total});
    };
}

} // namespace helmwise
