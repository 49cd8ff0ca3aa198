#include "claude_desktop_update/package_install.h"

#include "base/text.h"
#include "kit/stand_in.h"

namespace helmwise::test {
namespace {

class ClaudePackage : public Profile {
public:
    ClaudePackage() { put_file(package, "package"); }

    /// The attempt with the user's own rights fails.
    Result<> install_elevated(std::vector<Step> launcher) {
        powershell.forget_rules().when("RunAs", std::move(launcher)).always({step::exits(1)});
        return install_claude_desktop_package(package, std::nullopt);
    }

    StandIn powershell{tools / "powershell.exe"};
    const Path package = home / "it's.msix";
    const Path script = temp / fmt::format("zarv-install-{}.ps1", platform::current_process_id());
    const Path log = Path(script).replace_extension("log");
};

TEST_F(ClaudePackage, TheElevatedScriptSurvivesBlanksApostrophesAndChineseInItsPaths) {
    must(install_elevated({step::copies(script, home / "seen")}));

    const auto doubled = [](const Path& path) { return replace_all(to_text(path), "'", "''"); };
    const auto statement = fmt::format("Add-AppxPackage -Path '{}' -Force", doubled(package));
    const auto starts = powershell.starts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_THAT(starts[0].arguments.back(), HasSubstr(statement));
    EXPECT_THAT(starts[1].arguments.back(), HasSubstr(fmt::format(R"('-File','"{}"' -Verb RunAs)", doubled(script))));
    EXPECT_THAT(content_of(home / "seen"), testing::AllOf(StartsWith("\xEF\xBB\xBF[Console]"), HasSubstr(statement),
                                                          HasSubstr(fmt::format("$log = '{}'\n", doubled(log)))));
    EXPECT_THAT(names_in(temp), IsEmpty());
}

TEST_F(ClaudePackage, EachEndOfTheElevatedRunHasItsMessage) {
    const auto logs = [&](std::string_view text) { return step::writes(log, fmt::format("{}{}\r\n", utf8_bom, text)); };
    const std::pair<std::vector<Step>, std::string> cases[] = {
        {{step::exits(9)}, "安装需要管理员权限，但提权请求没有成功（UAC 被取消或被策略拦截）"},
        {{logs("start\nERR 部署失败"), step::exits(1)}, "安装失败：start\nERR 部署失败"},
        {{logs(std::string(2001, 'x')), step::exits(1)}, "安装失败：" + std::string(2000, 'x')},
        {{logs("ERR "), step::exits(1)}, "安装失败（UAC 确认被取消，或被系统策略拦截）。请重试并在弹窗里点「是」"},
        {{logs("\xFF"), step::complains("blocked"), step::exits(1)}, "安装失败：blocked"},
        {{step::exits(5)}, "安装未完成（退出码 5）。"},
    };
    for (const auto& [steps, message] : cases) {
        put_file(log, "an earlier run's");
        EXPECT_EQ(error_of(install_elevated(steps)), message);
        EXPECT_THAT(names_in(temp), IsEmpty());
    }
}

/// A leftover of our name came from a process that died, or from somebody who wants theirs run elevated.
TEST_F(ClaudePackage, OnlyTheScriptJustWrittenIsRunAndThoseOfDeadProcessesAreSwept) {
    StandIn other(tools / "other.exe");
    other.always({step::hangs()});
    const auto script_of = [](ProcessId owner, std::string_view extension) {
        return fmt::format("zarv-install-{}.{}", owner, extension);
    };
    const auto running = must(platform::Child::start({other.path()})).id();
    const auto kept = {script_of(running, "ps1"), script_of(running, "log"), std::string("zarv-install-x.ps1"),
                       script_of(4'000'000'001, "txt")};
    for (const auto& name : kept)
        put_file(temp / name, "");
    put_file(temp / script_of(4'000'000'001, "ps1"), "");
    put_file(temp / script_of(4'000'000'001, "log"), "");
    put_file(script, "theirs");

    must(install_elevated({step::copies(script, home / "seen")}));
    EXPECT_THAT(content_of(home / "seen"), HasSubstr("Add-AppxPackage"));
    EXPECT_THAT(names_in(temp), testing::UnorderedElementsAreArray(kept));
}

TEST_F(ClaudePackage, WindowsMustComeToReportExactlyTheExpectedVersion) {
    powershell.once_when("Get-AppxPackage", {step::prints("1.0.0.0")}).when("Get-Appx", {step::prints("1.2.3.0")});
    must(install_claude_desktop_package(package, "1.2.3.0"));
    EXPECT_THAT(error_of(install_claude_desktop_package(package, "1.2.3", 0s)),
                StartsWith("安装包已提交给 Windows，但系统里查到的版本不是 1.2.3。"));
}

} // namespace
} // namespace helmwise::test
