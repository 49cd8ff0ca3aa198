#include "claude_portable/install.h"

#include "claude_portable/location.h"
#include "kit/stand_in.h"
#include "kit/zip_builder.h"

namespace helmwise::test {
namespace {

class PortableInstall : public Profile {
public:
    PortableInstall() { put_file(copy / "app" / "claude.exe", "old"); }

    Result<Path> install(std::string_view bytes, const UnpackListener& on_progress = [](auto, auto) {}) {
        put_file(package, bytes);
        return install_claude_desktop_portable(package, on_progress);
    }

    void expect_only_the_copy(std::string_view content) {
        EXPECT_EQ(content_of(copy / "app" / "claude.exe"), content);
        EXPECT_THAT(names_in(parent), ElementsAre("Claude"));
    }

    const Path package = temp / "claude.msix";
    const Path parent = local_app_data / "ZARVPortable";
    const Path copy = parent / "Claude";
    const ZipFile program{"app/claude.exe", "new"};
};

TEST_F(PortableInstall, TheApplicationsFilesReplaceTheOldCopyAndUnsafeNamesAreLeftOut) {
    put_file(copy / "stale.dll", "");
    std::vector<ZipFile> files{{"app\\claude.exe", "new"}, {"Assets/empty/"}};
    for (const auto* name :
         {"APPXMANIFEST.XML", "en-us/resources.pri", "AppxBlockMap.xml", "AppxMetadata/a.cat", "app/../../outside.dll",
          "C:/x.pri", "/x.pri", "app/claude.exe:stream", "app/nul.txt", "%41ssets/%40%E6%BE%84%2540",
          "app/%2E%2E/%2E%2E/outside.dll", "app/..%5C..%5Coutside.dll", "app/%FF"})
        files.push_back({name, "x"});

    std::pair<std::uint64_t, std::uint64_t> last;
    const auto executable = must(install(make_zip(files), [&](auto done, auto total) { last = {done, total}; }));
    EXPECT_EQ(executable, copy / "app" / "claude.exe");
    expect_only_the_copy("new");
    EXPECT_THAT(names_in(copy), ElementsAre("APPXMANIFEST.XML", "Assets", "app", "en-us"));
    EXPECT_THAT(names_in(copy / "app"), ElementsAre("claude.exe"));
    EXPECT_THAT(names_in(copy / "Assets"), ElementsAre("@澄%40", "empty"));
    EXPECT_THAT(last, testing::Pair(6, 6));
}

TEST_F(PortableInstall, ABadPackageLeavesTheOldCopyAndNothingElse) {
    const auto staging = parent / fmt::format("Claude.partial-{}", platform::current_process_id());
    const std::pair<std::string, std::string> cases[] = {
        {"<html>", "安装包不是有效的 MSIX："},
        {make_zip({{"app/other.exe", "x"}}), "解包完成但没找到主程序"},
        {make_zip({program, {.name = "app/bomb", .content = std::string(9000, 'x'), .declared_size = 9}}),
         "解压失败："},
        {make_zip({program, {"app/claude.exe/inner", "x"}}), "创建目录失败："},
        {make_zip({program, {"app/{a}/"}, {"app/{a}", "x"}}), fmt::format("写入 {} 失败：", staging / "app" / "{a}")},
    };
    for (const auto& [bytes, message] : cases) {
        EXPECT_THAT(error_of(install(bytes)), StartsWith(message));
        expect_only_the_copy("old");
    }
    set_variable("LOCALAPPDATA", std::nullopt);
    EXPECT_EQ(error_of(install(make_zip({program}))), "读不到 LOCALAPPDATA");
}

TEST_F(PortableInstall, TheRunAfterOneThatDiedInTheSwapFindsTheOldCopyAgain) {
    must(platform::rename_path(copy, parent / "Claude.backup"));
    put_file(parent / "Claude.partial-4000000001" / "app" / "claude.exe", "half");
    EXPECT_FALSE(install("<html>"));
    expect_only_the_copy("old");

    put_file(parent / "Claude.backup" / "half-removed.dll", "");
    must(install(make_zip({program})));
    expect_only_the_copy("new");
}

TEST_F(PortableInstall, LookingForTheCopyDisturbsNoSwapThatIsUnderWay) {
    must(install(make_zip({program}), [&](auto, auto) {
        must(platform::rename_path(copy, parent / "Claude.backup"));
        EXPECT_EQ(find_portable_claude_executable(), std::nullopt);
    }));
    expect_only_the_copy("new");
}

TEST_F(PortableInstall, WhatAnotherInstanceIsUnpackingIsLeftAlone) {
    StandIn other(tools / "other.exe");
    other.always({step::hangs()});
    const auto child = must(platform::Child::start({other.path()}));
    const auto theirs = fmt::format("Claude.partial-{}", child.id());
    put_file(parent / theirs / "file", "");
    must(install(make_zip({program})));
    EXPECT_THAT(names_in(parent), ElementsAre("Claude", theirs));
}

TEST(PortableUnpackProgress, RecordsAreFivePercentApartAndNeverPassAHundred) {
    std::vector<Json> percents;
    const auto report =
        portable_unpack_progress(ClientInstallChannel([&](Json record) { percents.push_back(record["percent"]); }));
    for (const unsigned done : {1, 4, 7, 11, 12, 98, 99, 100, 300})
        report(done, 100);
    EXPECT_EQ(Json(percents), "[7,12,98,100,100]"_json);
}

} // namespace
} // namespace helmwise::test
