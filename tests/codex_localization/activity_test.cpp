#include "codex_localization/activity.h"

#include "base/text.h"
#include "codex_localization/localized_codex.h"
#include "codex_localization/markers.h"
#include "codex_localization/paths.h"

namespace helmwise::test {
namespace {

using enum LocalizedState;
using LocalizedCodex = Profile;

TEST(LocalizationPaths, AreComparedAsWindowsWould) {
    EXPECT_TRUE(paths_equal(R"(\\?\UNC\Server\Share\Ä\)", R"(\\server\share\ä)"));
    EXPECT_TRUE(paths_equal(R"( \\?\C:\Codex)", "c:/codex//"));
    EXPECT_FALSE(paths_equal(R"(\\?\Volume{1}\Codex)", R"(Volume{1}\Codex)"));
    EXPECT_FALSE(paths_equal(" ", " "));

    EXPECT_TRUE(path_in_localized_copy(R"(C:\Programs\zaderarir\app\Codex.exe)"));
    EXPECT_TRUE(path_in_localized_copy("/home/.codex/zh-cn-patched"));
    EXPECT_FALSE(path_in_localized_copy("C:/ZaderArIR-old/Codex.exe"));
}

TEST_F(LocalizedCodex, ACopyNeedsALauncherAndChineseInItsArchive) {
    const auto folder = copy_folder();
    EXPECT_EQ(error_of(verify_localized_copy(folder)), "汉化副本缺少可启动入口");
    put_file(folder / "app/codex.exe", "");
    EXPECT_EQ(error_of(verify_localized_copy(folder)), "汉化副本入口为空");
    put_file(folder / "app/codex.exe", "x");
    EXPECT_EQ(error_of(verify_localized_copy(folder)), "汉化副本缺少 ASAR 资源");

    const std::pair<std::string, std::string> archives[] = {
        {"123456789012\u4E00", "汉化副本 ASAR 不完整"},
        {"1234567890123\u4E00", "(no error)"},
        {std::string(65'535, '\xE4') + "\u9FFF", "(no error)"},
        {"\u4DFF\uA000。\U00020000 \xE4\xB8 \x80 \xE5\xC0\x80", "汉化副本 ASAR 未发现中文特征"},
    };
    for (const auto& [bytes, verdict] : archives) {
        put_file(folder / "app.asar", bytes);
        EXPECT_EQ(error_of(verify_localized_copy(folder)), verdict) << bytes.size();
    }
}

TEST_F(LocalizedCodex, ACopyIsStartedOnlyWhileTheJournalProvesIt) {
    EXPECT_EQ(localized_copy_state(), none);
    const auto source = put_managed_codex();
    const auto copy = put_localized_copy(source);
    EXPECT_EQ(localized_codex_copy_executable(), copy.path());
    EXPECT_TRUE(codex_localization_active(to_text(source)));
    EXPECT_TRUE(codex_localization_active(to_ascii_lower(to_text(copy_folder())) + "/APP/"));
    EXPECT_EQ(localized_copy_state(to_text(home)), outdated);

    const Json::Object flaws{{"schema", 2},
                             {"committed", false},
                             {"source_kind", "unknown"},
                             {"codex_version", "9"},
                             {"source_path", nullptr},
                             {"source_sha256", sha256_hex("other")},
                             {"tool_version", nullptr}};
    for (const auto& [key, value] : flaws) {
        auto journal = committed_journal(source);
        journal.set(key, value);
        put_file(journal_file(), journal.compact());
        EXPECT_EQ(localized_copy_state(), outdated) << key;
        EXPECT_EQ(localized_codex_copy_executable(), std::nullopt) << key;
    }

    put_localized_copy(source);
    put_file(copy_folder() / ".zh-cn-source.txt", " \n");
    EXPECT_EQ(localized_copy_state(), outdated);
    set_variable("USERPROFILE", std::nullopt);
    EXPECT_EQ(localized_copy_state(), none);
}

TEST_F(LocalizedCodex, APatchInPlaceSupersedesTheCopyUntilCodexIsUpdated) {
    const auto source = put_managed_codex();
    put_localized_copy(source);
    put_in_place_marker(home);
    EXPECT_FALSE(in_place_localization_current());

    put_in_place_marker(source);
    EXPECT_EQ(localized_codex_copy_executable(), std::nullopt);
    EXPECT_TRUE(codex_localization_active("elsewhere"));
    EXPECT_FALSE(in_place_localization_outdated());

    put_managed_codex({.version = "1.2.4.0"});
    EXPECT_FALSE(codex_localization_active());
    EXPECT_TRUE(in_place_localization_outdated());
}

TEST_F(LocalizedCodex, AManagedInstallCountsWhileItsLauncherIsAsTheRunLeftIt) {
    const auto source = put_managed_codex();
    auto journal = committed_journal(source);
    journal.set("source_sha256", sha256_hex("patched"));
    put_file(journal_file(), journal.compact());
    put_active_kind("portable\n");
    EXPECT_FALSE(codex_localization_active());
    put_file(source / "Codex.exe", "patched");
    EXPECT_TRUE(codex_localization_active());
    put_active_kind("registered");
    EXPECT_FALSE(codex_localization_active());
}

TEST_F(LocalizedCodex, APackageIsStartedByItsIdUntilTheOfficialOneIsNewer) {
    put_localized_copy(put_managed_codex());
    put_active_kind("portable");
    put_localized_package("26.1.9");
    EXPECT_EQ(registered_localization_app_id(), localized_app_id);

    StandIn powershell(tools / "powershell.exe");
    put_registered_codex(powershell, {.version = "26.2.0"});
    EXPECT_EQ(registered_localization_state(), outdated);
    EXPECT_EQ(registered_localization_app_id(), std::nullopt);
    EXPECT_THAT(stale_registered_localization_detail(),
                StartsWith("Codex 官方版已经更新到 26.2.0，当前中文版还基于 26.1.9"));
    EXPECT_EQ(localized_copy_state(), current);
    EXPECT_EQ(localized_codex_copy_executable(), std::nullopt);
}

TEST_F(LocalizedCodex, AFlawedPackageMarkerGivesNoId) {
    const Json::Object flaws{{"schemaVersion", "1"},
                             {"packageName", "OpenAI.Codex"},
                             {"aumid", "OpenAI.Codex_abc123!App"},
                             {"installRoot", to_text(home)},
                             {"sourceApp", R"(C:\zh-cn-patched\app)"}};
    for (const auto& [key, value] : flaws) {
        auto marker = put_localized_package();
        marker.set(key, value);
        put_file(in_codex_home("zh-cn-registered.json"), marker.compact());
        EXPECT_EQ(registered_localization_app_id(), std::nullopt) << key;
    }
}

} // namespace
} // namespace helmwise::test
