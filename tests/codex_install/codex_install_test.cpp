#include "base/text.h"
#include "codex_install/discovery.h"
#include "codex_install/launch_command.h"
#include "codex_install/managed_metadata.h"
#include "codex_install/manifest.h"
#include "kit/codex_fixtures.h"

namespace helmwise::test {
namespace {

struct CodexManifest : Profile {
    static std::string changed(std::string_view from, std::string_view to) {
        return replace_all(CodexPackage{}.manifest(), from, to);
    }
};

TEST_F(CodexManifest, YieldsLauncherVersionAndArchitecture) {
    const CodexPackage package{"7", "openai.codex", "X64", "chatgpt.EXE"};
    const auto manifest = must(parse_codex_package_manifest(package.manifest()));
    EXPECT_EQ(manifest.executable.text(), "app/chatgpt.EXE");
    EXPECT_EQ(manifest.version, "7");
    EXPECT_EQ(manifest.architecture, "x64");
    EXPECT_TRUE(parse_registered_codex_manifest(changed("OpenAI.Codex", "OpenAI.Codex_customer-install")));

    set_variable("PROCESSOR_ARCHITECTURE", "ARM64");
    EXPECT_EQ(error_of(parse_codex_package_manifest(package.manifest())), "Codex 安装包架构不匹配：x64");
    EXPECT_EQ(must(parse_codex_package_manifest(changed("ProcessorArchitecture", "Other"))).architecture, "neutral");
}

TEST_F(CodexManifest, RefusesWhatIsNotCodexForThisMachine) {
    const std::array<const char*, 3> cases[] = {
        {"</Package>", "", "解析 Codex manifest 失败："},
        {"<Identity", "<Other", "manifest 缺少 Identity"},
        {"OpenAI.Codex", "OpenAI.Codex_customer-install", "manifest 包身份不是 Codex"},
        {"Version=", "V=", "manifest 缺少版本号"},
        {"x64", "", "Codex 安装包架构不匹配："},
        {"<Applications>", "<Applications><Application/>", "manifest 缺少真实启动程序"},
        {"Codex.exe", "Other.exe", "manifest 入口不是 Codex.exe 或 ChatGPT.exe"},
    };
    for (const auto& [from, to, message] : cases)
        EXPECT_THAT(error_of(parse_codex_package_manifest(changed(from, to))), StartsWith(message));
    for (const auto* folder : {"", "App\\", "app\\sub\\", "..\\app\\", ".\\app\\", "\\app\\", "C:\\app\\"})
        EXPECT_EQ(error_of(parse_codex_package_manifest(changed("app\\", folder))), "manifest 启动程序路径不安全");
}

struct ManagedCopy : Profile {
    const Path copy = put_managed_codex();
    const Path file = copy / ".codex-managed";
    const Json original = must(Json::parse(content_of(file)));

    std::string verdict_with(const Json& changes) {
        auto metadata = original;
        for (const auto& [key, value] : *changes.object())
            metadata.set(key, value);
        put_file(file, metadata.compact());
        return error_of(read_verified_managed_metadata(copy));
    }
};

TEST_F(ManagedCopy, MustBeCompleteAndAgreeWithItsManifest) {
    put_file(copy / "app" / "Codex.exe", "");
    const std::pair<Json, std::string> cases[] = {
        {R"({"unknown":1})"_json, "(no error)"},
        {R"({"layout":"package-v1","entry":"app\\Codex.exe"})"_json, "(no error)"},
        {R"({"layout":null})"_json, "受管安装元数据无效："},
        {R"({"schema":2})"_json, "受管安装元数据校验失败"},
        {R"({"identity":"openai.codex"})"_json, "受管安装元数据校验失败"},
        {R"({"installComplete":false})"_json, "受管安装元数据校验失败"},
        {R"({"layout":"other"})"_json, "受管安装元数据校验失败"},
        {R"({"entry":"..\\Codex\\Codex.exe"})"_json, "受管安装入口无效"},
        {R"({"entry":"app"})"_json, "受管安装入口无效"},
        {R"({"entry":"Gone.exe"})"_json, "受管安装入口无效"},
        {R"({"sourceSha256":"abc"})"_json, "受管安装来源校验摘要无效"},
        {R"({"entrySha256":""})"_json, "受管入口摘要无效"},
        {R"({"entry":"app/Codex.exe"})"_json, "受管安装元数据与 manifest 不一致"},
        {R"({"layout":"package-v1"})"_json, "受管安装元数据与 manifest 不一致"},
        {R"({"version":"9"})"_json, "受管安装元数据与 manifest 不一致"},
        {R"({"arch":"X64"})"_json, "受管安装元数据与 manifest 不一致"},
    };
    for (const auto& [changes, message] : cases)
        EXPECT_THAT(verdict_with(changes), StartsWith(message)) << changes.compact();

    must(platform::remove_file(copy / "AppxManifest.xml"));
    EXPECT_EQ(verdict_with(Json::Object{}), "缺少受管安装 manifest");
    EXPECT_EQ(error_of(read_verified_managed_metadata(home)), "缺少受管安装元数据");
}

TEST_F(ManagedCopy, ALauncherThatLinksOutsideDoesNotCount) {
    if (on_windows)
        GTEST_SKIP() << "making a link takes a privilege";
    must(platform::rename_path(copy / "Codex.exe", home / "Codex.exe"));
    std::filesystem::create_symlink(home / "Codex.exe", copy / "Codex.exe");
    EXPECT_EQ(error_of(read_verified_managed_metadata(copy)), "受管安装入口无效");
}

TEST_F(ManagedCopy, IsStartedInTheFormThatWasRecorded) {
    const auto command = [&] { return build_codex_launch_command(copy / "Codex.exe", {"x"}); };
    const auto removed = testing::Pair("CODEX_WINDOWS_REGISTERED_CORE", std::nullopt);
    EXPECT_THAT(command().arguments, ElementsAre("--no-sandbox", "x"));
    EXPECT_THAT(command().environment, ElementsAre(removed));
    EXPECT_EQ(command().working_folder, copy);

    record_portable_launch_form(copy, false);
    EXPECT_EQ(content_of(file), replace_all(original.compact(), "null", "false"));
    EXPECT_THAT(command().arguments, ElementsAre("x"));

    const auto tool = copy / "resources" / "codex.exe";
    put_file(tool, "");
    put_file(file, "damaged");
    record_portable_launch_form(copy, false);
    EXPECT_THAT(command().arguments, ElementsAre("--no-sandbox", "x"));
    EXPECT_THAT(command().environment, ElementsAre(testing::Pair("CODEX_CLI_PATH", to_text(tool)), removed));

    must(platform::remove_file(file));
    EXPECT_THAT(command().arguments, ElementsAre("x"));
    EXPECT_THAT(command().environment, IsEmpty());
}

struct Discovery : Profile {
    StandIn powershell{tools / "powershell.exe"};

    static Path active_launcher() { return detect_active_codex_install().value_or(CodexInstall{}).executable; }
};

TEST_F(Discovery, WithoutAKindFileTheNewerFormWinsAndTheRegisteredOneOnATie) {
    EXPECT_EQ(installed_codex_version(), std::nullopt);
    const auto copy = put_managed_codex({.version = "1.9.5"});
    EXPECT_EQ(active_launcher(), copy / "Codex.exe");
    const auto package = put_registered_codex(powershell, {.version = "1.9.5"});
    EXPECT_EQ(active_launcher(), package / "app" / "Codex.exe");
    put_managed_codex({.version = "1.10"});
    EXPECT_EQ(installed_codex_version(), "1.10");
    set_variable("LOCALAPPDATA", std::nullopt);
    EXPECT_EQ(installed_codex_version(), "1.9.5");
}

TEST_F(Discovery, TheKindFileIsFinal) {
    const auto copy = put_managed_codex({.version = "1"});
    put_registered_codex(powershell, {.version = "2"});
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"registered", "2"}, {"registered-loose", "2"}, {"Portable", {}}, {"\xFF", {}}, {" portable\r\n", "1"}};
    for (const auto& [kind, version] : cases) {
        put_active_kind(kind);
        EXPECT_EQ(installed_codex_version(), version) << kind;
    }
    put_file(copy / "AppxManifest.xml", "<");
    EXPECT_EQ(installed_codex_version(), std::nullopt);
}

TEST_F(Discovery, APackageIsFoundBehindAByteOrderMarkButNotWithoutItsLauncher) {
    const auto package = put_codex_package_folder();
    powershell.always({step::prints(fmt::format("{}{}\r\n\r\n", utf8_bom, package))});
    EXPECT_EQ(query_registered_codex_package().value().root, package);
    must(platform::remove_tree(package / "app"));
    EXPECT_FALSE(query_registered_codex_package());
}

TEST_F(Discovery, APackageVersionIsWhatPowerShellPrintsUnlessThatIsZero) {
    powershell.when("-Name '*Work''s*' |", {step::prints("1.2\xEF\xBB\xBF\r\n")}).always({step::prints("0\r\n")});
    EXPECT_EQ(query_appx_package_version("*Work's*"), "1.2");
    EXPECT_EQ(query_appx_package_version("Claude"), std::nullopt);
}

TEST_F(Discovery, TheKindFileIsWrittenWithItsFolder) {
    const auto file = active_kind_path(must(managed_codex_root()));
    must(write_active_install_kind(file, "portable"));
    EXPECT_THAT(error_of(write_active_install_kind(file / "below", "portable")), StartsWith("创建状态目录失败："));
    EXPECT_EQ(content_of(file), "portable");
}

} // namespace
} // namespace helmwise::test
