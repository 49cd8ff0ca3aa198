#include "claude_update/commands.h"

#include "claude_update/executable.h"
#include "claude_update/install.h"
#include "kit/calls.h"
#include "kit/outbox.h"
#include "kit/server.h"
#include "kit/stand_in.h"

namespace helmwise::test {
namespace {

class ClaudeCode : public Profile {
public:
    ClaudeCode() { set_variable("TEST_NPM_REGISTRY", "https://registry.example/npm/"); }

    Json check(Reply latest) {
        server.expect("GET registry.example/npm/@anthropic-ai/claude-code/latest", std::move(latest));
        return must(commands.call("check_claude_update"));
    }

    Result<Json> install() {
        const auto run = commands.start("install_or_update_claude");
        auto answer = run.answer();
        records = run.progress();
        return answer;
    }

    Server server;
    Commands commands{register_claude_update_commands};
    StandIn powershell{tools / "powershell.exe"};
    const Path executable = home / ".local" / "bin" / "claude.exe";
    std::vector<Json> records;
};

TEST(ClaudeCodeVersion, ItIsTheFirstRunOfExactlyThreeNumbers) {
    for (const auto* output : {"claude 2.0.14 (Claude Code)", "\xFFnode 20.1, v2.0.14-beta 3.0.0"})
        EXPECT_EQ(version_from_output(output), "2.0.14") << output;
    for (const auto* output : {"", "1.2.3.4", "2.0", "2.0.14.", "2..14"})
        EXPECT_EQ(version_from_output(output), std::nullopt) << output;
}

TEST_F(ClaudeCode, TheCheckComparesTheInstalledVersionWithTheRegistrys) {
    StandIn(executable).always({step::complains("2.0.9 (Claude Code)")});
    EXPECT_EQ(check({.body = R"({"version":" 2.0.10 "})"}),
              R"({"installed":true,"installationType":"installed","currentVersion":"2.0.9","latestVersion":"2.0.10",
                  "platform":"windows","architecture":"x86_64","downloadUrl":"https://claude.ai/install.ps1",
                  "available":true,"detail":"发现可用更新"})"_json);
    EXPECT_EQ(check({.body = R"({"version":"2.0.9"})"})["detail"], "当前已是最新版本");
    for (const Reply& reply : {Reply{.status = 500, .body = R"({"version":"3.0.0"})"}, Reply{.body = "<html>"},
                               Reply{.body = R"({"version":" "})"}, Reply{.fault = Reply::Fault::hang_up}})
        EXPECT_EQ(check(reply)["detail"], "已安装（暂时无法获取最新版本信息）");
}

TEST_F(ClaudeCode, AProgramThatFailsCountsAsNotInstalled) {
    StandIn(executable).always({step::prints("2.0.9"), step::exits(1)});
    const auto status = check({.body = R"({"version":"2.0.10"})"});
    EXPECT_EQ(status["installed"], false);
    EXPECT_EQ(status["available"], false);
    EXPECT_EQ(status["detail"], "未检测到 Claude Code，可通过官方脚本一键安装");
}

TEST_F(ClaudeCode, AnNpmShimIsAskedThroughCmd) {
    put_file(app_data / "npm" / "claude.cmd", "");
    StandIn(tools / "cmd.exe").when("--version", {step::prints("1.0.5")});
    EXPECT_EQ(installed_claude_code_version(), "1.0.5");
}

TEST_F(ClaudeCode, TheScriptInstallsItAndEveryStageIsReported) {
    StandIn claude(executable);
    claude.once_when("--version", {step::prints("1.0.5")}).always({step::prints("2.0.14")});
    EXPECT_EQ(must(install()), Json());

    EXPECT_THAT(
        powershell.starts(),
        testing::Contains(testing::Field(
            &Start::arguments, testing::Contains(HasSubstr("try { irm https://claude.ai/install.ps1 | iex }")))));
    Json::Array stages;
    for (const auto& record : records)
        stages.push_back(record["stage"]);
    EXPECT_EQ(Json(stages), R"(["preparing","downloading","installing","verifying","complete"])"_json);
    EXPECT_EQ(records.back(),
              to_json(ClientInstallProgress{.stage = InstallStage::complete,
                                            .percent = 100,
                                            .detail = fmt::format("Claude Code 安装完成：v2.0.14（{}）", executable),
                                            .install_path = executable}));
    EXPECT_THAT(queued_outcomes(), ElementsAre("claude.install started", "claude.install succeeded"));
}

TEST_F(ClaudeCode, ItIsInstalledOnlyWhenItsLauncherRunsAndSaysWhichVersionItIs) {
    const auto cannot_run = fmt::format(
        "官方安装脚本已结束，但 Claude Code 无法运行，读不到版本号（{}）。请重开一个终端确认 `claude --version` 是否可用。",
        executable);
    const std::tuple<std::vector<Step>, std::vector<Step>, std::string> cases[] = {
        {{step::prints("1.0.5")},
         {step::prints("1.0.5")},
         fmt::format("官方安装脚本已执行，Claude Code 仍是安装前的 v1.0.5（{}）", executable)},
        {{step::exits(1)}, {step::prints("2.0.14")}, fmt::format("Claude Code 安装完成：v2.0.14（{}）", executable)},
        {{step::prints("1.0.5")}, {step::prints("claude"), step::exits(0)}, cannot_run},
        {{step::prints("1.0.5")}, {step::prints("2.0.14"), step::exits(1)}, cannot_run},
        {{}, {step::exits(1)}, cannot_run},
    };
    // The script puts in place a launcher that behaves as `after`.
    auto installed = StandIn::named("claude-installed.exe");
    powershell.when("irm", {step::copies(script_file(root, installed.path()), script_file(root, executable))});
    for (const auto& [before, after, detail] : cases) {
        StandIn(executable).forget_rules().always(before);
        installed.forget_rules().always(after);
        const auto answer = install();
        EXPECT_EQ(records.back()["detail"], detail);
        if (detail == cannot_run) {
            EXPECT_EQ(error_of(answer), detail);
            EXPECT_EQ(records.back()["stage"], "error");
            EXPECT_EQ(queued_outcomes().back(), "claude.install failed install.failed");
        } else {
            must(answer);
            EXPECT_EQ(records.back()["percent"], 100);
        }
    }
}

TEST_F(ClaudeCode, AFailedScriptIsQuotedAndClassified) {
    const std::tuple<std::vector<Step>, std::string, std::string> cases[] = {
        {{step::prints("noise"), step::complains("1\n2\r\n\n 3 \n4\nUnable to Connect\n"), step::exits(1)},
         "官方安装脚本以退出码 1 结束：2 / 3 / 4 / Unable to Connect",
         "install.network"},
        {{step::prints("Denied" + std::string(500, '!')), step::complains(" \n"), step::exits(2)},
         "官方安装脚本以退出码 2 结束：Denied" + std::string(394, '!'),
         "install.permission"},
        {{step::exits(3)}, "官方安装脚本以退出码 3 结束", "install.failed"},
        {{},
         "官方安装脚本已结束，但没有找到 claude 可执行文件。请重开一个终端确认 `claude --version` 是否可用。",
         "install.failed"},
    };
    for (const auto& [steps, message, code] : cases) {
        powershell.forget_rules().when("irm", steps);
        EXPECT_EQ(error_of(install()), message);
        EXPECT_EQ(records.back()["stage"], "error");
        EXPECT_EQ(records.back()["detail"], message);
        EXPECT_EQ(queued_outcomes().back(), "claude.install failed " + code);
    }
}

TEST_F(ClaudeCode, AScriptThatHangsIsStoppedAtTheLimit) {
    StandIn(tools / "taskkill.exe").always({step::acts_as_taskkill()});
    powershell.when("irm", {step::hangs()});
    const ClientInstallChannel progress([&](Json record) { records.push_back(std::move(record)); });
    EXPECT_EQ(error_of(install_or_update_claude(progress, 1s)), "安装超过 1 秒仍未结束，已中止");
    EXPECT_EQ(records.back()["stage"], "downloading");
    EXPECT_EQ(queued_outcomes().back(), "claude.install failed install.timeout");
}

TEST_F(ClaudeCode, ASecondInstallIsRefusedWhileOneRuns) {
    StandIn(executable).always({step::prints("2.0.14")});
    powershell.when("irm", {step::awaits(temp / "go")});
    const auto first = commands.start("install_or_update_claude");
    powershell.wait_for_starts();
    EXPECT_EQ(error_of(install()), "Claude Code 正在安装，请等待本次安装结束。");
    put_file(temp / "go", "");
    must(first.answer());
}

} // namespace
} // namespace helmwise::test
