#include "claude_update/executable.h"
#include "client_discovery/executables.h"
#include "client_runtime/clients.h"
#include "codex_localization/activity.h"
#include "codex_localization/localized_codex.h"
#include "codex_localization/status.h"
#include "storage/folder_swap.h"

namespace helmwise::test {
namespace {

using namespace step;

TEST_F(Clients, DetectionReportsEachClientOnItsOwn) {
    const auto details = [&] {
        std::vector<Json> texts;
        for (const auto& status : must(from_json<Json::Array>(must(runtime.call("detect_clients")))))
            texts.push_back(status["detail"]);
        return texts;
    };
    EXPECT_THAT(details(), ElementsAre("未安装", "未安装", "未安装"));

    put_managed_codex();
    must(connect("codex"));
    put_file(root / "WorkBuddy.exe", "program");
    powershell.when("WScript.Shell", {prints(fmt::format("\r\n{}\r\nsecond", root / "WorkBuddy.exe"))});
    put_file(claude_library / "_meta.json", "broken");
    EXPECT_THAT(details(), ElementsAre("已连接 ZARV Route", "尚未连接", "配置文件无法读取"));
    EXPECT_THAT(must(runtime.call("detect_clients")).compact(), Not(HasSubstr("sk-secret")));

    set_variable("CODEX_HOME", to_text(root / "codex home"));
    EXPECT_EQ(details().at(0), "尚未连接");
}

TEST_F(Clients, OurOwnVersionQueryIsNoRunningClaude) {
    StandIn claude(home / ".local" / "bin" / "claude.exe");
    claude.always({pauses(500ms), prints("2.0.14")});
    const std::jthread query(installed_claude_code_version);
    claude.wait_for_starts();
    EXPECT_EQ(must(call("is_client_running", "claude-code")), false);
}

TEST_F(Clients, AnUnprovenCodexGivesWayToTheProvenOneButOnlyALaunchStopsIt) {
    const auto managed = put_managed_codex({.version = "1"});
    const auto interrupt_an_update = [&] {
        must(platform::rename_path(managed, managed.parent_path() / ".Codex-backup-1-1"));
        put_file(put_managed_codex({.version = "2", .launcher = "ChatGPT.exe"}) / ".Codex-unproven-1-1", "");
    };
    const auto detected = [&] { return must(runtime.call("detect_clients")).array()->at(0)["executablePath"]; };
    interrupt_an_update();
    StandIn(root / "ChatGPT.exe").always({hangs()}).launch();
    EXPECT_EQ(detected(), to_text(managed / "Codex.exe"));

    interrupt_an_update();
    StandIn(managed / "ChatGPT.exe").always({hangs()}).launch();
    EXPECT_EQ(detected(), to_text(managed / "ChatGPT.exe"));
    must(call("launch_client", "codex"));
    EXPECT_EQ(StandIn::named("Codex.exe").wait_for_starts().size(), 1);
    EXPECT_THAT(names_in(managed.parent_path()), ElementsAre("Codex"));
}

TEST_F(Clients, AnUnprovenFirstCodexStaysAndALaunchProvesIt) {
    const auto managed = put_managed_codex();
    const auto marker = managed / ".Codex-unproven-1-1";
    put_file(marker, "");
    const auto installed = [&] { return must(runtime.call("detect_clients")).array()->at(0)["installed"]; };
    auto codex = StandIn(managed / "Codex.exe").always({hangs()});
    codex.launch();
    EXPECT_EQ(installed(), true);
    must(call("stop_client", "codex"));
    EXPECT_EQ(installed(), true);

    must(call("launch_client", "codex"));
    codex.wait_for_starts(2);
    EXPECT_FALSE(platform::path_exists(marker));
    EXPECT_EQ(installed(), true);
}

TEST_F(Clients, AManifestMustNameTheClientsOwnLauncher) {
    const auto executable = put_claude_package();
    const auto folder = executable.parent_path().parent_path();
    EXPECT_EQ(package_executable_from_manifest(folder, ClientKind::claude), executable);
    EXPECT_EQ(package_executable_from_manifest(folder, ClientKind::workbuddy), std::nullopt);
    put_claude_package(R"(..\Claude_1.0\app\claude.exe)");
    EXPECT_EQ(package_executable_from_manifest(folder, ClientKind::claude), std::nullopt);
}

TEST_F(Clients, ClaudeDesktopsVersionIsThatOfItsIdentity) {
    EXPECT_EQ(must(runtime.call("claude_desktop_version")), nullptr);
    const auto portable = local_app_data / "ZARVPortable" / "Claude";
    put_file(portable / "app" / "claude.exe", "program");
    put_file(portable / "AppxManifest.xml",
             R"(<Package><TargetDeviceFamily MinVersion="10.0.17763.0"/><Identity Version="1.2.3.0"/></Package>)");
    EXPECT_EQ(must(runtime.call("claude_desktop_version")), "1.2.3.0");
}

TEST_F(Clients, UninstallingCodexKeepsTheUsersFilesAndReportsRefusals) {
    EXPECT_THAT(error_of(call("uninstall_client", "codex")), StartsWith("没有找到可卸载的 Codex 安装"));
    // Each is found before anything is stopped.
    const auto copies = in_codex_home("zh-cn-patched");
    const auto package = local_app_data / "ZARV" / "ZaderArIR";
    const std::pair<std::function<void()>, std::string> alone[] = {
        {[&] { put_file(copies / "copy" / "app" / "ChatGPT.exe", ""); }, fmt::format("汉化副本 {}", copies)},
        {[&] { put_file(package / "app" / "ChatGPT.exe", ""); }, fmt::format("汉化副本 {}", package)},
        {[&] {
             powershell.when("Get-AppxPackage -Name 'OpenAI.Codex*'", {prints("1.0")});
             powershell.when("Remove-AppxPackage", {prints("removed|OpenAI.Codex|1.0\r\ndone")});
         },
         "商店包 OpenAI.Codex 1.0"},
    };
    for (const auto& [put, removed] : alone) {
        put();
        EXPECT_THAT(*must(call("uninstall_client", "codex"))["removed"].array(), ElementsAre(removed));
    }
    powershell.forget_rules();

    const auto managed = put_managed_codex();
    powershell.when("Remove-AppxPackage", {prints("failed|OpenAI.Codex|in|use\r\ndone")});
    EXPECT_EQ(error_of(call("uninstall_client", "codex")), "OpenAI.Codex 卸载失败：in|use");

    const auto localized = local_app_data / "ZARV" / "ZaderArIR";
    put_file(localized / "file", "");
    put_active_kind("portable");
    for (const auto* name : {"auth.json", "zh-cn-inplace.json"})
        put_file(home / ".codex" / name, "{}");
    // The localization tool's notes stay in ~/.codex wherever Codex's own folder is.
    set_variable("CODEX_HOME", to_text(root / "codex home"));
    powershell.forget_rules().when("Remove-AppxPackage",
                                   {prints("\uFEFFremoved|OpenAI.Codex|1.0\r\nfailed|Other\r\n")});

    const auto result = must(call("uninstall_client", "codex"));
    EXPECT_THAT(*result["removed"].array(),
                ElementsAre("商店包 OpenAI.Codex 1.0", fmt::format("便携版目录 {}", managed),
                            fmt::format("汉化副本 {}", localized)));
    EXPECT_THAT(*result["notes"].array(),
                ElementsAre("Other 卸载失败：系统拒绝卸载",
                            fmt::format("账号与配置（{}）保留，重新安装后可直接用", root / "codex home")));
    EXPECT_THAT(names_in(managed.parent_path()), IsEmpty());
    EXPECT_THAT(names_in(home / ".codex"), ElementsAre("auth.json"));

    // Where no one can tell the folder.
    set_variable("CODEX_HOME", "codex home");
    put_file(localized / "app" / "ChatGPT.exe", "");
    EXPECT_EQ(must(call("uninstall_client", "codex"))["notes"].array()->back(),
              "账号与配置（~/.codex）保留，重新安装后可直接用");
}

TEST_F(Clients, UninstallingCodexTakesItsLocalizationAndACodexInstalledAnewIsInEnglish) {
    const auto managed = local_app_data / "Programs" / "Codex";
    const std::pair<std::function<void()>, std::vector<Path>> localizations[] = {
        {[&] { put_localized_copy(managed); }, {in_codex_home("zh-cn-patched")}},
        {[&] { put_file(journal_file(), committed_journal(managed).compact()); }, {in_codex_home("zh-cn-patched")}},
        {[&] { put_in_place_marker(managed); }, {}},
        {[&] { put_localized_package(); }, {local_app_data / "ZARV" / "ZaderArIR"}},
    };
    const auto shortcut_removals = [&] {
        return std::ranges::count_if(powershell.starts(), [](const Start& start) {
            return start.arguments.back().contains("Remove-Item -LiteralPath $link");
        });
    };
    put_file(home / ".codex" / "auth.json", "{}");
    for (long uninstalls = 0; const auto& [localize, copies] : localizations) {
        put_managed_codex();
        put_active_kind("portable");
        localize();
        ASSERT_TRUE(codex_localization_active());

        const auto removed = must(call("uninstall_client", "codex"))["removed"];
        for (const auto& copy : copies)
            EXPECT_THAT(*removed.array(), testing::Contains(fmt::format("汉化副本 {}", copy)));
        EXPECT_THAT(names_in(home / ".codex"), ElementsAre("auth.json"));
        EXPECT_EQ(shortcut_removals(), ++uninstalls);

        put_managed_codex();
        put_active_kind("portable");
        EXPECT_EQ(must(check_codex_localization()).detail,
                  "可以一键安装 Codex 简体中文；首次使用需要下载约 34 MB 语言包。");
        const auto launches = StandIn::named("Codex.exe").starts().size();
        must(call("launch_client", "codex"));
        EXPECT_EQ(StandIn::named("Codex.exe").wait_for_starts(launches + 1).size(), launches + 1);
        EXPECT_THAT(explorer.starts(), IsEmpty());
        EXPECT_THAT(StandIn::named("ChatGPT.exe").starts(), IsEmpty());
        must(call("stop_client", "codex"));
    }
}

TEST_F(Clients, UninstallingCodexTakesOurLeftoversButNoFolderOfTheUsers) {
    const auto folder = local_app_data / "Programs" / "Codex";
    const auto note = fmt::format("{} 不是本客户端安装的，已保留", folder);
    put_file(folder / "notes.txt", "mine");
    EXPECT_THAT(error_of(call("uninstall_client", "codex")), EndsWith(note));

    for (const auto* name : {".Codex-backup-1-1", ".Codex-stage-1-2"})
        put_file(folder.parent_path() / name / "Codex.exe", "");
    EXPECT_THAT(*must(call("uninstall_client", "codex"))["notes"].array(), testing::Contains(note));
    EXPECT_THAT(names_in(folder.parent_path()), ElementsAre("Codex"));

    must(platform::remove_file(folder / "notes.txt"));
    must(call("uninstall_client", "codex"));
    EXPECT_THAT(names_in(folder.parent_path()), IsEmpty());
}

TEST_F(Clients, UninstallingCodexWaitsForAnInstallToEnd) {
    const auto managed = put_managed_codex();
    std::optional install(must(lock_installation(managed)));
    const auto uninstall = runtime.start("uninstall_client", client("codex"));
    powershell.wait_for_starts();
    EXPECT_FALSE(wait_until([&] { return !platform::is_folder(managed); }, 1s, 20ms));
    install.reset();
    must(uninstall.answer());
    EXPECT_FALSE(platform::is_folder(managed));
}

TEST_F(Clients, AnUninstallThatIsRefusedStopsNoClient) {
    // The user's own Codex, which is not ours to remove.
    const auto own_codex = local_app_data / "Programs" / "Codex";
    put_file(own_codex / "notes.txt", "mine");
    StandIn(own_codex / "Codex.exe").always({hangs()}).launch();
    StandIn(workbuddy_program).always({hangs()}).launch();
    StandIn(root / "claude.exe").always({hangs()}).launch();
    const std::pair<std::string_view, std::string> cases[] = {
        {"workbuddy", "WorkBuddy 不是本客户端安装的，请在 Windows「设置 → 应用 → 已安装的应用」里卸载。"},
        {"claude", "Claude Desktop 是系统应用，请在 Windows「设置 → 应用 → 已安装的应用」里卸载"},
        {"claude-code", "没有找到可卸载的 Claude Code。"},
        {"codex",
         fmt::format("没有找到可卸载的 Codex 安装（既没有商店包，也没有便携版目录）。{} 不是本客户端安装的，已保留",
                     own_codex)},
    };
    for (const auto& [client_id, refusal] : cases)
        EXPECT_EQ(error_of(call("uninstall_client", client_id)), refusal);
    EXPECT_THAT(taskkill.starts(), IsEmpty());
    for (const auto* client_id : {"workbuddy", "claude", "codex"})
        EXPECT_EQ(must(call("is_client_running", client_id)), true) << client_id;
}

TEST_F(Clients, ClaudeCodeIsUninstalledThroughNpmAndItsLaunchers) {
    StandIn native(home / ".local" / "bin" / "claude.exe");
    native.always({hangs()}).launch();
    put_file(app_data / "npm/node_modules/@anthropic-ai/claude-code/package.json", "{}");
    cmd.once_when("npm uninstall -g", {complains(" denied\n"), exits(1)});
    EXPECT_EQ(error_of(call("uninstall_client", "claude-code")), "npm 卸载失败：denied");
    set_variable("CLAUDE_CONFIG_DIR", to_text(root / "claude home"));
    const auto result = must(call("uninstall_client", "claude-code"));
    EXPECT_THAT(*result["removed"].array(),
                ElementsAre("npm 全局包 @anthropic-ai/claude-code", to_text(native.path())));
    EXPECT_THAT(*result["notes"].array(), ElementsAre(fmt::format("登录态与项目配置（{}）保留", root / "claude home")));
    // Claude Code finds one that is no full path from wherever it starts.
    set_variable("CLAUDE_CONFIG_DIR", "claude");
    put_file(app_data / "npm/node_modules/@anthropic-ai/claude-code/package.json", "{}");
    EXPECT_THAT(
        *must(call("uninstall_client", "claude-code"))["notes"].array(),
        ElementsAre(
            "登录态与项目配置（环境变量 CLAUDE_CONFIG_DIR 指向的 claude，相对于 Claude Code 启动时的当前目录）保留"));
}

TEST_F(Clients, NpmRunsInItsOwnFolderAndCmdsComplaintIsReadable) {
    put_file(app_data / "npm/node_modules/@anthropic-ai/claude-code/package.json", "{}");
    // Wine's OEM code page is 437 here. Linux has none.
    const std::pair<std::string, std::string> cases[] = {{"拒绝", "拒绝"}, {"\x82", on_windows ? "é" : "\uFFFD"}};
    for (const auto& [bytes, text] : cases) {
        cmd.forget_rules().always({writes("./npm ran here", ""), complains(bytes), exits(1)});
        EXPECT_EQ(error_of(call("uninstall_client", "claude-code")), "npm 卸载失败：" + text);
    }
    EXPECT_TRUE(platform::is_file(app_data / "npm" / "npm ran here"));
}

} // namespace
} // namespace helmwise::test
