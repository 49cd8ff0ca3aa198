#include "codex_install/managed_metadata.h"

#include "base/encoding.h"
#include "base/text.h"
#include "codex_install/manifest.h"
#include "platform/files.h"
#include "storage/atomic_file.h"

#include <cstdio>

namespace helmwise {
namespace {

constexpr std::size_t sha256_digits = 64;

/// The entry must name a file that lies inside the root even when links are followed.
Result<RelativePath> verify_entry(const Path& root, std::string_view text) {
    const auto entry = RelativePath::parse(text);
    if (!entry)
        return fail("受管安装入口无效");
    const auto real_root = platform::canonical_path(root);
    if (!real_root)
        return fail("受管安装目录无效");
    const auto launcher = platform::canonical_path(entry->below(root));
    if (!launcher || !is_inside(*launcher, *real_root) || !platform::is_file(*launcher))
        return fail("受管安装入口无效");
    return *entry;
}

Result<> verify_against_manifest(const Path& root, const ManagedInstallMetadata& metadata, const RelativePath& entry) {
    const auto text = read_appx_manifest(root);
    if (!text)
        return fail("缺少受管安装 manifest");
    const auto manifest = TRY(parse_codex_package_manifest(*text));
    const auto launcher =
        metadata.layout == "flatten-v1" ? manifest.executable.file_name() : manifest.executable.text();
    if (entry.text() != launcher || metadata.version != manifest.version || metadata.arch != manifest.architecture)
        return fail("受管安装元数据与 manifest 不一致");
    return {};
}

} // namespace

Result<ManagedInstallMetadata> read_managed_metadata(const Path& root) {
    const auto content = platform::read_file(root / managed_metadata_name);
    if (!content)
        return fail("缺少受管安装元数据");
    return explain(parse_json<ManagedInstallMetadata>(*content), "受管安装元数据无效：{}");
}

Result<ManagedInstallMetadata> read_verified_managed_metadata(const Path& root) {
    auto metadata = TRY(read_managed_metadata(root));
    if (metadata.schema != 1 || metadata.identity != codex_package_identity || !metadata.install_complete ||
        !is_one_of(metadata.layout, {"flatten-v1", "package-v1"}))
        return fail("受管安装元数据校验失败");
    const auto entry = TRY(verify_entry(root, metadata.entry));
    if (!is_hex(metadata.source_sha256, sha256_digits))
        return fail("受管安装来源校验摘要无效");
    if (!is_hex(metadata.entry_sha256, sha256_digits))
        return fail("受管入口摘要无效");
    TRY(verify_against_manifest(root, metadata, entry));
    return metadata;
}

void record_portable_launch_form(const Path& root, bool no_sandbox) {
    auto metadata = read_managed_metadata(root);
    if (!metadata || metadata->no_sandbox == no_sandbox)
        return;
    metadata->no_sandbox = no_sandbox;
    // Not fmt::print, which throws in a program that has no standard streams.
    if (const auto written = write_file_atomic(root / managed_metadata_name, to_json(*metadata).compact()); !written)
        std::fputs(fmt::format("记录便携版启动形态失败（不影响本次安装）：{}\n", written.error()).c_str(), stderr);
}

} // namespace helmwise
