#include "claude_portable/install.h"

#include "base/relative_path.h"
#include "base/text.h"
#include "claude_portable/location.h"
#include "net/download.h"
#include "platform/process.h"
#include "storage/folder_swap.h"
#include "storage/temporary_path.h"
#include "storage/zip_archive.h"

namespace helmwise {
namespace {

Path staging_folder_of(Path root, ProcessId process) {
    return root += fmt::format(".partial-{}", process);
}

/// The backup's name has no process id in it, so that the next run finds it.
FolderSwap swap_for(const Path& root) {
    return {root, staging_folder_of(root, platform::current_process_id()), Path(root) += ".backup"};
}

/// Another instance of the program may be unpacking right now.
bool is_abandoned_staging_folder(const Path& folder, const Path& root) {
    const auto owner = parse_integer<ProcessId>(split(to_text(folder.filename()), "-").back());
    if (!owner || folder != staging_folder_of(root, *owner))
        return false;
    return *owner == platform::current_process_id() ||
           std::ranges::count(platform::running_processes(), *owner, &platform::RunningProcess::id) == 0;
}

struct WantedEntry {
    ZipEntry entry;
    RelativePath path;
};

/// An entry with an unsafe name is left out, like any other that is not wanted.
Result<std::vector<WantedEntry>> wanted_entries(const ZipArchive& archive) {
    std::vector<WantedEntry> wanted;
    for (const auto& entry : TRY(explain(archive.entries(), "读取安装包失败：{}")))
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
    for (const auto& [entry, path] : wanted) {
        if (entry.has_folder_name())
            TRY(explain(platform::create_folders(path.below(folder)), messages.folder_failed));
        else
            TRY(archive.unpack(entry, path.below(folder), messages, count));
    }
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

} // namespace

Result<Path> install_claude_desktop_portable(const Path& package, const UnpackListener& on_progress) {
    const auto root = portable_claude_root();
    if (!root)
        return fail("读不到 LOCALAPPDATA");
    recover_portable_claude();

    const auto swap = swap_for(*root);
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
    if (!root)
        return;
    std::ignore = swap_for(*root).restore_backup();
    for (const auto& sibling : platform::list_folder(root->parent_path()).value_or(std::vector<Path>{}))
        if (is_abandoned_staging_folder(sibling, *root))
            std::ignore = platform::remove_tree(sibling);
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
