#include "codex_localization/tool_folder.h"

#include "base/json.h"
#include "base/relative_path.h"
#include "base/text.h"
#include "platform/environment.h"
#include "storage/folder_swap.h"
#include "storage/user_folders.h"
#include "storage/zip_archive.h"

namespace helmwise {
namespace {

constexpr std::string_view runtime_file = "runtime/node.exe";
constexpr std::string_view script_file = "scripts/patch-codex-zh-cn.mjs";
constexpr std::string_view release_file = "resources/release.json";

constexpr std::string_view REQUIRED_TOOL_FILES[] = {
    runtime_file,
    "runtime/main.cjs",
    "runtime/preload-localization.cjs",
    script_file,
    "scripts/asar-reader.mjs",
    "scripts/localization-patches.mjs",
    "scripts/localization-diagnostics.mjs",
    release_file,
    "resources/native-menu-zh-CN.json",
    "resources/menu-hardcoded-zh-CN.json",
    "resources/update-prompt-zh-CN.json",
    "resources/bundled-plugins-zh-CN.json",
    "launchers/Codex 汉化版.bat",
    "launchers/launch-codex-zh-cn.bat",
    "launchers/launch-codex-zh-cn.ps1",
};

Result<> check_tool_file(const Path& path, std::string_view name, const Path& real_folder) {
    const std::uint64_t largest = (name == runtime_file ? 128 : 32) << 20;
    const auto info = platform::link_info(path);
    if (!info)
        return fail("汉化工具缓存缺少 {}", name);
    if (info->type != platform::FileType::file || info->size == 0 || info->size > largest)
        return fail("汉化工具缓存文件无效：{}", name);
    const auto real_path = platform::canonical_path(path);
    if (!real_path)
        return fail("汉化工具缓存路径无效");
    if (!is_inside(*real_path, real_folder))
        return fail("汉化工具缓存文件无效：{}", name);
    return {};
}

Result<> check_tool_resource(const Path& path, std::string_view name, std::string_view version) {
    const auto text = platform::read_file(path);
    if (!text)
        return fail("汉化工具缓存读取失败");
    const auto json = Json::parse(*text);
    if (!json)
        return fail("汉化工具缓存JSON损坏：{}", name);
    if (name == release_file && (*json)["release"] != Json(version))
        return fail("汉化工具缓存版本不匹配");
    return {};
}

/// Unlike a `RelativePath`, an entry's name may hold "." anywhere, and ".." as long as that never leads out.
Result<Path> place_of_entry(std::string_view name, Path folder) {
    const auto unsafe = fail("汉化工具包包含不安全路径，已停止安装。");
    const auto with_slashes = replace_all(name, "\\", "/");
    if (with_slashes.starts_with('/'))
        return unsafe;
    int depth = 0;
    for (const auto component : split(with_slashes, "/")) {
        if (component == ".." && depth > 0) {
            folder = folder.parent_path();
            --depth;
        } else if (const auto step = RelativePath::parse(component)) {
            folder = step->below(folder);
            ++depth;
        } else if (!is_one_of(component, {"", "."})) {
            return unsafe;
        }
    }
    return folder;
}

Result<> unpack_tool(const Path& language_pack, const Path& staging) {
    constexpr UnpackMessages messages{
        .folder_failed = "创建汉化工具子目录失败：{}",
        .create_failed = "创建汉化工具文件失败：{}",
        .read_failed = "解压汉化工具失败：{}",
        .write_failed = "解压汉化工具失败：{}",
    };
    TRY(explain(platform::remove_tree(staging), "清理汉化工具临时目录失败：{}"));
    TRY(explain(platform::create_folders(staging), "创建汉化工具临时目录失败：{}"));

    auto file = TRY(explain(platform::File::open(language_pack, platform::File::Mode::read), "打开汉化工具包失败：{}"));
    auto archive = TRY(explain(ZipArchive::open(std::move(file)), "读取汉化工具包失败：{}"));
    for (const auto& entry : TRY(explain(archive.entries(), "读取汉化工具文件失败：{}")))
        TRY(archive.unpack(entry, TRY(place_of_entry(entry.name, staging)), messages));
    return {};
}

std::unexpected<std::string> swap_failure(const SwapError& error) {
    if (error.step == SwapError::Step::clear_backup)
        return fail("清理工具缓存备份失败：{}", error);
    if (error.step == SwapError::Step::move_aside)
        return fail("备份旧汉化工具失败：{}", error);
    if (error.restore_error)
        return fail("启用工具失败：{}；恢复旧缓存失败：{}", error, *error.restore_error);
    return fail("启用汉化工具失败：{}", error);
}

} // namespace

Result<Path> localization_tool_dir() {
    const auto local_app_data = platform::environment_path("LOCALAPPDATA");
    if (!local_app_data)
        return fail("Windows 没有提供 LocalAppData 目录。");
    return *local_app_data / own_folder_name / "Tools" / fmt::format("codex-zh-cn-{}", LOCALIZATION_TOOL_VERSION);
}

Result<ProcessCommand> localization_tool_command() {
    const auto folder = TRY(localization_tool_dir());
    return ProcessCommand{folder / runtime_file, {to_text(folder / script_file)}};
}

Result<> check_localization_tool_cache(const Path& folder, std::string_view version) {
    const auto real_folder = platform::canonical_path(folder);
    if (!real_folder)
        return fail("汉化工具缓存不存在");
    for (const auto name : REQUIRED_TOOL_FILES) {
        const auto path = folder / to_path(name);
        TRY(check_tool_file(path, name, *real_folder));
        if (name.ends_with(".json"))
            TRY(check_tool_resource(path, name, version));
    }
    return {};
}

bool localization_tool_ready() {
    const auto folder = localization_tool_dir();
    return folder && check_localization_tool_cache(*folder);
}

Result<> install_localization_tool(const Path& language_pack) {
    const auto folder = TRY(localization_tool_dir());
    const auto beside = [&](std::string_view purpose) {
        return folder.parent_path() / fmt::format(".{}-{}", folder.filename(), purpose);
    };
    const FolderSwap swap{folder, beside("staging"), beside("previous")};

    TRY(explain(platform::create_folders(folder.parent_path()), "创建汉化工具目录失败：{}"));
    TRY(unpack_tool(language_pack, swap.staged));
    TRY(check_localization_tool_cache(swap.staged));
    if (const auto swapped = swap.swap_in(); !swapped)
        return swap_failure(swapped.error());
    std::ignore = swap.discard_backup();
    if (!localization_tool_ready())
        return fail("汉化工具包内容不完整，请重新下载。");
    return {};
}

} // namespace helmwise
