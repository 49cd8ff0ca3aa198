#include "client_runtime/clients.h"
#include "client_runtime/launch.h"
#include "codex_accounts/account_store.h"
#include "codex_accounts/sign_ins.h"
#include "codex_localization/localized_codex.h"
#include "platform/environment.h"
#include "process/client_processes.h"

namespace helmwise::test {
namespace {

using namespace step;
using testing::Contains;

TEST_F(Clients, CodexIsLaunchedWithItsKeyReplacedAndStopped) {
    put_managed_codex();
    auto codex = StandIn::named("Codex.exe").always({hangs()});
    must(connect("codex"));
    must(write_api_key_env(std::nullopt));

    must(call("launch_client", "codex"));
    EXPECT_THAT(codex.wait_for_starts().at(0).variables, Contains("ZARV_API_KEY=sk-secret"));
    EXPECT_EQ(key_variable(), "sk-secret");
    EXPECT_EQ(must(call("is_client_running", "codex")), true);
    EXPECT_THAT(taskkill.starts(), IsEmpty());

    must(connect("workbuddy", connection_to("https://other.example/v1", "sk-other")));
    must(call("launch_client", "codex"));
    EXPECT_THAT(taskkill.starts(), Not(IsEmpty()));
    EXPECT_THAT(codex.wait_for_starts(2).at(1).variables, Contains("ZARV_API_KEY=sk-secret"));

    EXPECT_EQ(must(call("stop_client", "codex")), R"({"stopped":true,"remaining":[]})"_json);
    EXPECT_EQ(must(call("is_client_running", "codex")), false);
    EXPECT_THAT(client_log(), EndsWith("Z stop(Codex) 成功\n"));
}

TEST_F(Clients, LaunchingNeverCostsAConnectedCodexItsKey) {
    put_managed_codex();
    const auto key_after_launch = [&] {
        must(call("launch_client", "codex"));
        return key_variable();
    };
    must(connect("codex"));

    auto for_other_models = connection_to("https://gw.example/v1", "sk-other");
    for_other_models.set("models", Json::Array{"other"});
    for_other_models.set("model", "other");
    must(connect("workbuddy", for_other_models));
    EXPECT_EQ(key_after_launch(), "sk-secret");

    must(connect("workbuddy", connection_to("https://gw.example/v1", "sk-renewed")));
    EXPECT_EQ(key_after_launch(), "sk-renewed");

    must(platform::remove_file(own_data / "service-profile.json"));
    EXPECT_EQ(key_after_launch(), "sk-renewed");
    put_file(codex_config, content_of(codex_config) + "a slip of the hand");
    EXPECT_EQ(key_after_launch(), "sk-renewed");
}

TEST_F(Clients, ACodexThatIsToGetNoKeyInheritsNone) {
    put_managed_codex();
    must(connect("workbuddy"));
    set_variable("ZARV_API_KEY", "sk-secret");
    put_file(codex_config,
             "model_provider = 'zarv_route'\nmodel_providers.zarv_route.base_url = 'https://old.example'");
    must(call("launch_client", "codex"));
    EXPECT_THAT(StandIn::named("Codex.exe").wait_for_starts().at(0).variables, Not(Contains(HasSubstr("sk-secret"))));
}

// The user's environment hands the key to this program too, once Codex was connected before it started.
TEST_F(Clients, NoChildButALaunchedCodexInheritsTheKey) {
    put_managed_codex();
    must(connect("codex"));
    set_variable("ZARV_API_KEY", "sk-inherited");
    put_file(home / ".local" / "bin" / "claude.exe", "program");
    StandIn(workbuddy_program).always({hangs()}).launch();

    must(runtime.call("detect_clients"));
    must(call("restart_client", "workbuddy"));
    must(call("launch_client", "claude-code"));
    must(call("launch_client", "codex"));
    must(runtime.call("open_client_location", Json::Object{{"clientId", "codex"}, {"location", "configuration"}}));
    EXPECT_THAT(StandIn::named("Codex.exe").wait_for_starts().at(0).variables, Contains("ZARV_API_KEY=sk-secret"));
    for (const auto* child : {&powershell, &taskkill, &cmd, &explorer})
        for (const auto& start : child->wait_for_starts())
            EXPECT_THAT(start.variables, Not(Contains(HasSubstr("ZARV_API_KEY")))) << child->path();
}

TEST_F(Clients, NoProgramIsLookedForBelowTheWorkingFolder) {
    for (const auto& candidate : client_executable_candidates(ClientKind::codex, ""))
        EXPECT_TRUE(candidate.is_absolute()) << candidate;
}

TEST_F(Clients, ACodexThatIsNotConnectedLosesTheVariable) {
    put_managed_codex();
    must(write_api_key_env("stale"));
    must(call("launch_client", "codex"));
    EXPECT_EQ(key_variable(), std::nullopt);
}

// Codex passes its environment on to the commands that it runs, so the key goes only where it is used.
TEST_F(Clients, OnlyACodexWhoseTopLevelSelectsOurProviderGetsTheKey) {
    put_managed_codex();
    must(store_codex_account(login_of("a")));
    const auto codex = StandIn::named("Codex.exe").always({hangs()});
    const std::pair<std::string_view, std::function<void()>> elsewhere[] = {
        {"disconnected", [&] { must(commands.call("clear_client_config", client("codex"))); }},
        {"signed in to ChatGPT",
         [&] { must(commands.call("apply_official_codex_config", Json::Object{{"accountId", "a"}})); }},
        {"our provider only in a profile",
         [&] { put_file(codex_config, "[profiles.gw]\nmodel_provider = 'zarv_route'\nmodel = 'large'\n"); }},
        {"without config.toml", [&] { must(platform::remove_file(codex_config)); }},
    };
    std::size_t starts = 0;
    for (const auto& [name, leave] : elsewhere) {
        must(connect("codex"));
        leave();
        set_variable("ZARV_API_KEY", "sk-secret");
        must(call("launch_client", "codex"));
        EXPECT_THAT(codex.wait_for_starts(++starts).back().variables, Not(Contains(HasSubstr("sk-secret")))) << name;
        EXPECT_EQ(key_variable(), std::nullopt) << name;
        must(call("stop_client", "codex"));
    }

    // A managed file outranks config.toml, which keeps our connection, and so the variable, for when it is gone.
    if (platform::codex_reads_managed_config()) {
        must(connect("codex"));
        put_file(codex_machine / "managed_config.toml", "model_provider = 'openai'\n");
        must(call("launch_client", "codex"));
        EXPECT_THAT(codex.wait_for_starts(++starts).back().variables, Not(Contains(HasSubstr("sk-secret"))));
        EXPECT_EQ(key_variable(), "sk-secret");
        must(call("stop_client", "codex"));
        must(platform::remove_file(codex_machine / "managed_config.toml"));
    }

    const auto workbuddy = StandIn(workbuddy_program).always({hangs()});
    must(call("launch_client", "workbuddy"));
    EXPECT_THAT(workbuddy.wait_for_starts().at(0).variables, Not(Contains(HasSubstr("sk-secret"))));
}

TEST_F(Clients, ALocalizedCodexComesBeforeTheInstalledOne) {
    const auto managed = put_managed_codex();
    put_localized_package();
    must(call("launch_client", "codex"));
    EXPECT_THAT(explorer.wait_for_starts().at(0).arguments.at(0), EndsWith(localized_app_id));

    must(platform::remove_file(in_codex_home("zh-cn-registered.json")));
    const auto copy = put_localized_copy(managed);
    must(call("launch_client", "codex"));
    EXPECT_EQ(copy.wait_for_starts().at(0).program, copy.path());
    EXPECT_THAT(StandIn::named("Codex.exe").starts(), IsEmpty());
}

TEST_F(Clients, OnlyARestartStopsTheOtherClients) {
    StandIn(workbuddy_program).always({hangs()}).launch();
    must(call("launch_client", "workbuddy"));
    EXPECT_THAT(taskkill.starts(), IsEmpty());
    must(call("restart_client", "workbuddy"));
    EXPECT_THAT(taskkill.starts().at(0).arguments, Contains("WorkBuddy.exe"));
}

TEST_F(Clients, AFailedLaunchIsExplainedAndLogged) {
    EXPECT_EQ(error_of(call("restart_client", "workbuddy")), "没有找到 WorkBuddy 的可执行文件，请从开始菜单手动启动。");
    EXPECT_THAT(error_of(call("restart_client", "claude-code")), StartsWith("没有找到 Claude Code 的可执行文件，请先"));
    EXPECT_EQ(client_log(), "(missing)");

    put_file(workbuddy_program, "not a program");
    EXPECT_THAT(error_of(call("launch_client", "workbuddy")), StartsWith("启动 WorkBuddy 失败："));
    EXPECT_THAT(client_log(), HasSubstr("launch(WorkBuddy) 失败：启动 WorkBuddy 失败："));

    StandIn(local_app_data / "ZARVPortable" / "Claude" / "claude.exe").always({exits(3)});
    EXPECT_THAT(error_of(restart_client(ClientKind::claude, 30s)),
                StartsWith("启动 Claude Desktop 后立即退出（退出码：3）"));
}

TEST_F(Clients, APackageIsStartedOnlyThroughItsAppId) {
    const auto executable = put_claude_package();
    EXPECT_THAT(error_of(call("launch_client", "claude")), HasSubstr("AppX 可执行文件，但没有 AppsFolder AppID"));
    powershell.when("-Name 'Claude'", {prints(to_text(executable.parent_path().parent_path()))});
    powershell.once_when("'Claude_*!*'", {prints("two\nlines")});
    powershell.when("Get-StartApps", {prints("Family!App\r\n")});

    put_registered_codex(powershell);
    StandIn codex(root / "Codex.exe");
    codex.always({hangs()});
    explorer.always({starts(codex.path()), exits(1)});
    must(call("launch_client", "codex"));
    EXPECT_THAT(explorer.wait_for_starts().at(0).arguments, ElementsAre(R"(shell:AppsFolder\Family!App)"));
    EXPECT_THAT(error_of(call("launch_client", "claude")), HasSubstr("AppX 安装，但没有找到 AppsFolder AppID"));
}

TEST_F(Clients, APackagedCodexIsStoppedByTheNameInItsManifest) {
    powershell.when("Get-StartApps", {prints("Family!App")});
    const auto official = put_registered_codex(powershell);
    StandIn(root / "ChatGPT.exe").always({hangs()}).launch();
    const auto codex = StandIn(official / "app" / "Codex.exe").always({hangs()});
    const auto running_after_restart = [&] {
        codex.launch();
        must(call("restart_client", "codex"));
        return std::pair(is_any_process_running({"Codex.exe"}), is_any_process_running({"ChatGPT.exe"}));
    };
    EXPECT_EQ(running_after_restart(), std::pair(false, true));

    const auto localized = to_path(*put_localized_package()["installRoot"].text());
    put_file(localized / "app" / "Codex.exe", "program");
    put_file(localized / "AppxManifest.xml", CodexPackage{.identity = "OpenAI.Codex.ZARV"}.manifest());
    EXPECT_EQ(running_after_restart(), std::pair(false, true));
    EXPECT_THAT(explorer.wait_for_starts(2).back().arguments.at(0), EndsWith(localized_app_id));
}

TEST_F(Clients, ThePortableClaudeDesktopIsLaunchedOnceItIsNewerThanThePackage) {
    powershell.when("-Name 'Claude'", {prints(to_text(put_claude_package().parent_path().parent_path()))});
    powershell.when("Get-StartApps", {prints("Family!App")});
    const auto folder = local_app_data / "ZARVPortable" / "Claude";
    const StandIn portable(folder / "app" / "claude.exe");
    for (const auto* version : {"1.8.0.0", "1.9.0.0", "1.10.0.0"}) {
        put_file(folder / "AppxManifest.xml", fmt::format(R"(<Package><Identity Version="{}"/></Package>)", version));
        must(call("launch_client", "claude"));
    }
    ASSERT_EQ(explorer.wait_for_starts(2).size(), 2u);
    EXPECT_EQ(portable.wait_for_starts().size(), 1u);
}

TEST_F(Clients, AWorkBuddyThatOnlyItsShortcutLeadsToIsLaunched) {
    const StandIn workbuddy(root / "WorkBuddy.exe");
    powershell.when("WScript.Shell", {prints(to_text(workbuddy.path()))});
    must(call("launch_client", "workbuddy"));
    EXPECT_EQ(workbuddy.wait_for_starts().at(0).program, workbuddy.path());
}

TEST_F(Clients, ClaudeCodeGetsAConsoleOfItsOwn) {
    put_file(app_data / "npm" / "claude.cmd", "shim");
    must(call("launch_client", "claude-code"));
    EXPECT_THAT(cmd.wait_for_starts().at(0).arguments,
                ElementsAre("/c", "start", "", to_text(app_data / "npm" / "claude.cmd")));
}

TEST_F(Clients, ExplorerShowsTheFileOrItsFolder) {
    const auto open = [&](std::string_view location) {
        return runtime.call("open_client_location", Json::Object{{"clientId", "codex"}, {"location", location}});
    };
    EXPECT_EQ(error_of(open("Installation")), "打开位置类型无效。");
    EXPECT_EQ(error_of(open("installation")), "没有找到客户端实际安装位置，请先安装客户端。");
    EXPECT_THAT(error_of(open("configuration")), StartsWith("目录尚未生成"));

    put_file(home / ".codex" / "auth.json", "");
    must(open("configuration"));
    EXPECT_THAT(explorer.wait_for_starts(1).back().arguments, ElementsAre(to_text(home / ".codex")));
    const auto managed = put_managed_codex();
    must(open("installation"));
    EXPECT_THAT(explorer.wait_for_starts(2).back().arguments, ElementsAre("/select,", to_text(managed / "Codex.exe")));
}

} // namespace
} // namespace helmwise::test
