/*
 * Unpacks the application part of a Codex package into a folder and returns the parsed manifest.
 * The manifest is read first because its executable path tells which top-level folder of the
 * archive holds the application. All entries are then checked, including those that will not be
 * unpacked, and only after that is the first file written. A package refused by these checks
 * therefore leaves nothing in the folder.
 */
#include "codex_update/package_unpack.h"

#include "base/text.h"
#include "storage/zip_archive.h"

#include <set>

namespace helmwise {
namespace {

constexpr std::uint64_t max_entries = 20'000;
// 4 MiB. The manifest is read into memory as a whole, so its size is checked before the read.
constexpr std::uint64_t max_manifest_size = 4ULL << 20;
constexpr std::uint64_t max_entry_size = 1ULL << 30;
// Compared with the sum of the sizes of the application's entries. The error text names 3 GiB, so
// the two must change together.
constexpr std::uint64_t max_unpacked_size = 3ULL << 30;

Result<std::string> read_manifest_text(ZipArchive& archive, const std::vector<ZipEntry>& entries) {
    const auto entry = std::ranges::find(entries, appx_manifest_name, &ZipEntry::name);
    if (entry == entries.end())
        return fail("Codex 安装包缺少 manifest");
    if (entry->type == ZipEntry::Type::link)
        return fail("Codex 安装包的 manifest 不是普通文件");
    if (entry->size > max_manifest_size)
        return fail("Codex 安装包 manifest 超过大小限制");
    auto text = TRY(archive.read(*entry));
    if (!is_valid_utf8(text))
        return fail("Codex 安装包 manifest 不是有效 UTF-8");
    return text;
}

/// Holds for those that are not unpacked, too.
Result<RelativePath> judge_entry(const ZipEntry& entry) {
    using enum ZipEntry::Type;
    // The parsed path, not the raw entry name, is what is later joined to the target folder.
    const auto path = RelativePath::parse(entry.name);
    if (!path)
        return fail("Codex 安装包包含不安全路径");
    if (entry.size > max_entry_size)
        return fail("Codex 安装包包含超大文件");
    if (entry.type != file && entry.type != folder)
        return fail("Codex 安装包包含非普通文件或目录");
    // Only files and folders are left here, so this refuses a folder entry that is not named as
    // one.
    if (entry.type != file && !entry.has_folder_name())
        return fail("Codex 安装包包含非普通文件");
    return *path;
}

Result<std::vector<PlacedEntry>> select_app_entries(const std::vector<ZipEntry>& entries,
                                                    const RelativePath& launcher) {
    // The slash matters: for a launcher "app/Codex.exe" the prefix is "app/", which does not match
    // "application/x".
    const auto app_prefix = launcher.components().front() + '/';
    std::vector<PlacedEntry> selected;
    std::set<std::string> seen;
    std::uint64_t total_size = 0;
    for (const auto& entry : entries) {
        // Comes before the prefix test, so one bad entry anywhere refuses the whole package.
        const auto path = TRY(judge_entry(entry));
        const auto name = path.text();
        if (!name.starts_with(app_prefix))
            continue;
        // Cannot overflow: an entry adds at most 1 GiB, and the sum is checked after each one.
        // Exactly 3 GiB still passes.
        total_size += entry.size;
        if (total_size > max_unpacked_size)
            return fail("Codex 安装包 app 内容超过 3 GiB 解压上限");
        // Folded names are compared, so two spellings that would land on the same file are refused
        // instead of one overwriting the other.
        if (!seen.insert(path.folded_text()).second)
            return fail("Codex 安装包包含重复路径");
        if (entry.has_folder_name() && name == launcher.text())
            return fail("Codex 安装包的启动程序不是普通文件");
        // The prefix is cut off, so "app/resources/x" is placed at "resources/x" directly below
        // the target folder.
        selected.push_back({entry, RelativePath::parse(name.substr(app_prefix.size())).value()});
    }
    return selected;
}

} // namespace

Result<CodexAppxManifest> unpack_codex_package(platform::File package, const Path& folder) {
    auto archive = TRY(explain(ZipArchive::open(std::move(package)), "Codex 安装包不是有效的 MSIX：{}"));
    if (archive.entry_count() > max_entries)
        return fail("Codex 安装包文件数量超限");
    const auto entries = TRY(archive.package_entries());
    const auto manifest_text = TRY(read_manifest_text(archive, entries));
    auto manifest = TRY(parse_codex_package_manifest(manifest_text));
    // The selection is complete before the loop begins. An error while unpacking, however, leaves
    // the files written so far for the caller to deal with.
    for (const auto& [entry, path] : TRY(select_app_entries(entries, manifest.executable)))
        TRY(archive.unpack(entry, path.below(folder)));
    // Writes the same text that was parsed, so the manifest on disk and the returned one agree.
    TRY(platform::write_file(folder / appx_manifest_name, manifest_text));
    return manifest;
}

} // namespace helmwise
