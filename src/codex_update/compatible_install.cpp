#include "codex_update/compatible_install.h"

#include "base/text.h"
#include "codex_install/active_kind.h"
#include "codex_install/managed_metadata.h"
#include "codex_update/package_unpack.h"
#include "storage/file_digest.h"

namespace helmwise {
namespace {

using platform::File;

/// It stays open, so that the file that is unpacked is the file that was hashed.
struct HashedPackage {
    File file;
    std::string sha256;
};

IoResult<HashedPackage> open_and_hash(const Path& path) {
    auto file = TRY(File::open(path, File::Mode::read));
    auto sha256 = TRY(file_sha256_hex(file));
    TRY(file.seek(0));
    return HashedPackage{std::move(file), std::move(sha256)};
}

Result<HashedPackage> open_verified(const CodexPackageFile& package) {
    if (!package.sha256)
        return fail("Codex 安装包缺少 SHA-256，已拒绝兼容安装");
    auto hashed = TRY(explain(open_and_hash(package.path), "读取 Codex 兼容安装包失败：{}"));
    if (!equals_ignore_ascii_case(hashed.sha256, *package.sha256))
        return fail("Codex 安装包 SHA-256 与受管元数据不一致");
    return hashed;
}

/// Returns the launcher's file name.
Result<Path> fill_stage(HashedPackage package, std::string_view expected_version, const Path& stage) {
    const auto manifest = TRY(unpack_codex_package(std::move(package.file), stage));
    const auto launcher = stage / to_path(manifest.executable.file_name());
    if (!platform::is_file(launcher))
        return fail("解包后未找到真实 Codex 启动程序");
    if (manifest.version != expected_version)
        return fail("受管兼容安装版本与下载版本不一致");

    const auto launcher_sha256 = TRY(file_sha256_hex(launcher));
    const ManagedInstallMetadata metadata{.schema = 1,
                                          .identity = std::string(codex_package_identity),
                                          .version = manifest.version,
                                          .arch = manifest.architecture,
                                          .entry = manifest.executable.file_name(),
                                          .source_sha256 = package.sha256,
                                          .install_complete = true,
                                          .layout = "flatten-v1",
                                          .entry_sha256 = launcher_sha256,
                                          .active_install_kind = "portable"};
    TRY(platform::write_file(stage / managed_metadata_name, to_json(metadata).compact()));
    return launcher.filename();
}

/// Leaves no stage after a failure.
Result<Path> stage_package(HashedPackage package, std::string_view expected_version, const Path& stage) {
    TRY(explain(platform::create_folders(stage.parent_path()), "创建 Codex 兼容安装目录失败：{}"));
    TRY(explain(platform::create_folder(stage), "创建 Codex 安装暂存目录失败：{}"));
    const auto launcher_name = fill_stage(std::move(package), expected_version, stage);
    if (!launcher_name)
        TRY(explain(platform::remove_tree(stage), "{}；清理暂存目录失败：{}", launcher_name.error()));
    return launcher_name;
}

/// A folder that cannot be examined may well be the user's.
bool may_replace(const Path& folder) {
    const auto info = platform::file_info(folder);
    return info ? is_ours_to_remove(folder) : info.error().is_not_found();
}

} // namespace

Result<ManagedActivation> install_codex_compatible(const CodexPackageFile& package, Duration launch_limit) {
    auto verified = TRY(open_verified(package));
    const auto swap = new_managed_swap(TRY(managed_codex_root()));
    const auto lock = TRY(lock_installation(swap.folder));
    const auto launcher_name = TRY(stage_package(std::move(verified), package.version, swap.staged));
    if (!may_replace(swap.folder)) {
        std::ignore = platform::remove_tree(swap.staged);
        return fail("现有 Codex 安装目录不是受管安装，已停止覆盖以保护原有文件：{}", swap.folder);
    }

    auto activation = TRY(commit_managed_codex_install(swap, launcher_name, launch_limit));
    if (!platform::is_file(activation.launcher_path))
        return fail("受管兼容安装未通过启动文件检查");
    return activation;
}

} // namespace helmwise
