#include "codex_localization/tool_fixture.h"
#include "kit/native.h"

namespace helmwise::test {
namespace {

struct ToolFolder : ToolProfile {
    Result<> install(const std::vector<ZipFile>& files) const {
        put_file(temp / "pack.zip", make_zip(files));
        return install_localization_tool(temp / "pack.zip");
    }
};

TEST_F(ToolFolder, ANewToolReplacesTheOldOneWhole) {
    put_file(tool_folder / "old.txt", "old");
    put_file(tool_folder.parent_path() / ".codex-zh-cn-0.1.10-zarv17-staging/left.txt", "left");
    auto files = tool_files("runtime");
    files.front().name = "./runtime\\node.exe";
    files.insert(files.end(), {{"./"}, {"empty/"}, {"a/../b.txt", "b"}});
    must(install(files));

    EXPECT_THAT(names_in(tool_folder), ElementsAre("b.txt", "empty", "launchers", "resources", "runtime", "scripts"));
    EXPECT_THAT(names_in(tool_folder.parent_path()), ElementsAre("codex-zh-cn-0.1.10-zarv17"));
}

TEST_F(ToolFolder, ABadPackLeavesTheInstalledToolAsItWas) {
    put_tool();
    put_file(tool_folder / "mine.txt", "mine");
    for (const auto* name : {"../x", "a/../../x", "/x", "\\\\host\\x", "C:x", "C:/../x", "x:stream", "nul"}) {
        auto files = tool_files("runtime");
        files.push_back({name, "x"});
        EXPECT_EQ(error_of(install(files)), "汉化工具包包含不安全路径，已停止安装。") << name;
    }

    const std::pair<ZipFile, std::string> flaws[] = {
        {{"other"}, "汉化工具缓存缺少 resources/release.json"},
        {{"resources/release.json"}, "汉化工具缓存文件无效：resources/release.json"},
        {{"resources/release.json/"}, "汉化工具缓存文件无效：resources/release.json"},
        {{"resources/release.json", "{"}, "汉化工具缓存JSON损坏：resources/release.json"},
        {{"resources/release.json", R"({"release": "0.1.9"})"}, "汉化工具缓存版本不匹配"},
        {{"resources/release.json", "{}", 0, 1}, "解压汉化工具失败："},
    };
    for (const auto& [release, message] : flaws) {
        auto files = tool_files("runtime");
        files[1] = release;
        EXPECT_THAT(error_of(install(files)), StartsWith(message));
    }
    EXPECT_TRUE(localization_tool_ready());
    EXPECT_THAT(names_in(tool_folder.parent_path()), testing::SizeIs(2));
    EXPECT_EQ(content_of(tool_folder / "mine.txt"), "mine");
}

TEST_F(ToolFolder, OnlyTheRuntimeMayBeLarge) {
    put_tool();
    std::filesystem::resize_file(tool_folder / "runtime/node.exe", 128 << 20);
    EXPECT_TRUE(localization_tool_ready());
    std::filesystem::resize_file(tool_folder / "runtime/main.cjs", (32 << 20) + 1);
    EXPECT_EQ(error_of(check_localization_tool_cache(tool_folder)), "汉化工具缓存文件无效：runtime/main.cjs");
}

TEST_F(ToolFolder, FilesBehindALinkOutOfTheFolderAreNotTrusted) {
    if (on_windows)
        GTEST_SKIP() << "Wine makes no links";
    put_tool();
    must(platform::rename_path(tool_folder / "runtime", temp / "runtime"));
    std::filesystem::create_directory_symlink(temp / "runtime", tool_folder / "runtime");
    EXPECT_EQ(error_of(check_localization_tool_cache(tool_folder)), "汉化工具缓存文件无效：runtime/node.exe");
}

} // namespace
} // namespace helmwise::test
