#include "base/text.h"
#include "kit/stand_in.h"
#include "process/client_processes.h"
#include "process/powershell.h"

namespace helmwise::test {
namespace {

using namespace step;

struct Processes : Profile {
    StandIn tool{tools / "tool.exe"};
    StandIn taskkill{tools / "taskkill.exe"};
};

TEST_F(Processes, ARunKeepsEverythingAndAnInstallerRunTheTail) {
    const auto flood = std::string(1'000'000, 'x') + "end";
    tool.always({prints(flood), complains(flood), exits(3)});

    const auto whole = must(run_process_with_timeout({"tool.exe"}, 60s));
    EXPECT_TRUE(whole.standard_output == flood && whole.standard_error == flood);
    EXPECT_EQ(whole.exit_code, 3);

    const auto tail = must(run_installer_command({"tool.exe"}, 60s));
    EXPECT_TRUE(tail.standard_output == flood.substr(flood.size() - 65'536));
    EXPECT_EQ(tail.exit_code, 3);
}

TEST_F(Processes, AMissingProgramIsAnError) {
    EXPECT_THAT(error_of(run_process_with_timeout({"none.exe"}, 1s)), EndsWith("(os error 2)"));
    EXPECT_THAT(error_of(run_installer_command({"none.exe"}, 1s)), StartsWith("启动 none.exe 失败："));
}

TEST_F(Processes, TheLimitEndsAProcessThatHangs) {
    tool.always({hangs()});
    EXPECT_EQ(error_of(run_process_with_timeout({"tool.exe"}, 1s)), "Windows 安装进程超时（1 秒）");
    EXPECT_FALSE(is_any_process_running({"tool.exe"}));

    taskkill.once_when("", {acts_as_taskkill()}).always({exits(1)});
    EXPECT_EQ(error_of(run_installer_command({"tool.exe"}, 1500ms)), "安装超过 1 秒仍未结束，已中止");
    EXPECT_EQ(error_of(run_installer_command({"tool.exe"}, 100ms)),
              "安装超时，但未能确认子进程已停止：无法终止安装进程树");
    EXPECT_FALSE(is_any_process_running({"tool.exe"}));
}

TEST_F(Processes, AGrandchildWithThePipesCannotHoldARun) {
    StandIn grandchild(root / "grandchild.exe");
    grandchild.always({hangs()});
    tool.always({prints("done"), starts(grandchild.path())});
    EXPECT_EQ(must(run_process_with_timeout({"tool.exe"}, 20s)).standard_output, "done");
    EXPECT_TRUE(is_any_process_running({"grandchild.exe"}));
}

TEST_F(Processes, AProbeGivesCleanTextOrNothing) {
    StandIn powershell(tools / "powershell.exe");
    powershell.when("found", {prints("\xEF\xBB\xBF 澄屿\r\n")}).when("failed", {prints("x"), exits(1)});
    EXPECT_EQ(probe_with_powershell("found"), "澄屿");
    EXPECT_EQ(probe_with_powershell("failed"), std::nullopt);
    EXPECT_EQ(probe_with_powershell("silent"), std::nullopt);
}

TEST_F(Processes, StopsAClientOrSaysThatItCannot) {
    const auto names = client_process_names(ClientKind::codex);
    StandIn(root / "ChatGPT.exe").always({hangs()}).launch();
    EXPECT_TRUE(is_any_process_running({"", " chatgpt.EXE "}));

    EXPECT_THAT(error_of(kill_processes_by_name(names, 1ms)), StartsWith(join(names, "、") + " 正在运行，"));
    ASSERT_EQ(taskkill.starts().size(), 3 * names.size());
    EXPECT_THAT(taskkill.starts()[1].arguments, ElementsAre("/IM", "Codex.exe", "/T", "/F"));

    taskkill.always({acts_as_taskkill()});
    must(kill_processes_by_name(names));
    EXPECT_FALSE(is_any_process_running(names));
}

TEST_F(Processes, TheCommandLineCodexIsSeenByItsProgramAlone) {
    const auto names = client_process_names(ClientKind::codex);
    EXPECT_THAT(names, testing::IsSupersetOf({"ChatGPT.exe", "Codex.exe"}));
    for (const auto* other : {"node", "codex-code-mode-host", "codex.js"})
        StandIn(root / platform::program_file_name(other)).always({hangs()}).launch();
    EXPECT_FALSE(is_any_process_running(names));
    StandIn(root / "vendor" / platform::program_file_name("codex")).always({hangs()}).launch();
    EXPECT_TRUE(is_any_process_running(names));
}

/// Codex's updater of its app-server outlives every TUI and that app-server alike.
TEST_F(Processes, CodexsUpdaterIsNoCodexThatRuns) {
    if (!platform::process_arguments(platform::current_process_id()))
        GTEST_SKIP() << "The system does not tell a process's arguments.";
    const auto names = client_process_names(ClientKind::codex);
    StandIn codex(root / "vendor" / platform::program_file_name("codex"));
    codex.always({hangs()}).launch({"app-server", "daemon", "pid-update-loop"});
    EXPECT_FALSE(is_any_process_running(names));
    codex.launch({"app-server", "--listen", "unix://"});
    EXPECT_TRUE(is_any_process_running(names));
}

TEST(FailureText, PrefersErrorsAndStaysShort) {
    EXPECT_EQ(process_failure_text({"done\n", " boom \r\n", 1}), "boom\n[stdout] done");
    EXPECT_EQ(process_failure_text({"", "", -1}), "安装进程退出码：-1");
    EXPECT_EQ(windows_error_detail(" "), "Windows 未返回错误详情");
    EXPECT_THAT(windows_error_detail(std::string(1999, 'x') + "澄"), EndsWith("澄"));
    EXPECT_THAT(windows_error_detail(std::string(1999, 'x') + "澄屿"), EndsWith("澄…"));
}

} // namespace
} // namespace helmwise::test
