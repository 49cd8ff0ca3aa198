#include "codex_localization/elevated_run.h"
#include "codex_localization/journal.h"
#include "codex_localization/tool_fixture.h"
#include "codex_localization/tool_lines.h"
#include "localization_diagnostic/diagnostic.h"
#include "platform/environment.h"

namespace helmwise::test {
namespace {

Step logs(std::string_view text) {
    return step::appends(argument_after("--log-file"), text);
}

struct ToolRuns : ToolProfile {
    ToolRuns() { put_tool(); }

    ToolRun job(ToolMode mode = ToolMode::install, std::vector<std::string> extra_arguments = {}) {
        const auto note = [this](const Json& record) {
            progress.push_back(progress_line(record));
            put_file(heard, "");
        };
        return {mode, LocalizationChannel(note), std::move(extra_arguments)};
    }

    static std::string shown(const Result<>& result) { return strip_diagnostic_markers(error_of(result)); }

    const Path source = put_managed_codex();
    /// Exists once there has been progress.
    const Path heard = root / "heard";
    std::vector<std::string> progress;
};

TEST(ToolLines, OnlyAStepMarkAtTheStartGivesAPercent) {
    for (const auto& [line, percent] : {std::pair{"[step 0/8]", 68}, {"[step +3/12] a", 80}, {"[step 200", 100}})
        EXPECT_EQ(tool_step_percent(line), percent) << line;
    for (const auto* line : {"[step 256/8]", "[step -1/8]", "[step /8]", "[step 3]", "[ok] [step 3/8]"})
        EXPECT_EQ(tool_step_percent(line), std::nullopt) << line;
}

TEST_F(ToolRuns, LinesAreReportedAsTheyCome) {
    tool.always({step::prints("[step 1/8] 一\r\n[progress] [info] [ok] \xE4"), step::awaits(heard),
                 step::prints("\xBA\x8C\n\n[ok] \n[info] [progress] \xFF\n[error] 末")});
    must(run_localization_tool(job()));
    EXPECT_THAT(progress, ElementsAre("applying 72 [step 1/8] 一", "applying null 二",
                                      "applying null [progress] \uFFFD", "applying null [error] 末"));
}

TEST_F(ToolRuns, ADiagnosticIsNeitherProgressNorAllThatAFailureSays) {
    const auto record = diagnostic_line("restore");
    const auto lines = record + " " + record + "[step 1/8] 一 " + record + "[info] [zarv-diagnostic] {\"vers\n";
    tool.when("--log-file", {logs(lines + "[zarv-exit] 0\n")})
        .always({step::prints(lines), step::complains(record), step::exits(4)});

    const auto failed = run_localization_tool(job(ToolMode::uninstall));
    EXPECT_EQ(shown(failed), "Codex 汉化工具退出码：4");
    EXPECT_EQ(parse_tool_diagnostic(error_of(failed)).value().step, "restore");
    must(run_localization_tool_elevated(job(ToolMode::uninstall), {.interval = 10ms}));
    EXPECT_THAT(progress,
                ElementsAre("restoring 72 [step 1/8] 一", StartsWith("restoring 60"), "restoring 72 [step 1/8] 一"));
}

TEST_F(ToolRuns, TheJournalRemembersTheLauncherBeforeTheFirstPatch) {
    auto expected = committed_journal(source);
    for (const auto* patched : {"once", "twice"}) {
        tool.forget_rules().always({step::writes(source / "Codex.exe", patched)});
        must(run_localization_tool(job()));
        expected.set("source_sha256", sha256_hex(patched));
        EXPECT_EQ(content_of(journal_file()), expected.compact());
    }
    put_file(source / "Codex.exe", "updated");
    must(run_localization_tool(job()));
    EXPECT_EQ(must(read_localization_journal()).original_sha256, sha256_hex("updated"));

    // A run that was left open knew the launcher before it, but not the one of another version.
    for (const auto& [version, original] : {std::pair{"1.2.3.0", "as installed"}, {"1.2.0.0", "updated again"}}) {
        auto left_open = committed_journal(source);
        left_open.set("committed", false);
        left_open.set("codex_version", version);
        left_open.set("original_sha256", sha256_hex("as installed"));
        put_file(journal_file(), left_open.compact());
        put_file(source / "Codex.exe", "updated again");
        must(run_localization_tool(job()));
        EXPECT_EQ(must(read_localization_journal()).original_sha256, sha256_hex(original)) << version;
    }
}

TEST_F(ToolRuns, ARunThatChangedNothingPutsTheJournalBack) {
    tool.always({step::complains(diagnostic_line("preflight") + "不行\n"), step::exits(1)});
    EXPECT_EQ(shown(run_localization_tool(job())), "不行");
    EXPECT_FALSE(platform::path_exists(journal_file()));

    put_file(journal_file(), "earlier");
    EXPECT_EQ(shown(run_localization_tool(job())), "不行");
    must(platform::remove_file(tool_folder / "runtime/node.exe"));
    EXPECT_THAT(shown(run_localization_tool(job())), StartsWith("启动 Codex 汉化工具失败："));
    EXPECT_THAT(shown(run_localization_tool_elevated(job())), HasSubstr("本次授权已取消"));
    EXPECT_EQ(content_of(journal_file()), "earlier");
    EXPECT_THAT(modes(), ElementsAre("install", "install"));
}

TEST_F(ToolRuns, AFailureThatCannotBeUndoneLeavesTheJournalOpen) {
    tool.when("uninstall", {step::complains("a\r\nb"), step::exits(1)})
        .always({step::complains("\n \n"), step::exits(2)});
    const auto result = run_localization_tool(job());
    EXPECT_EQ(shown(result), "Codex 汉化工具退出码：2；恢复汉化前状态失败：a；b；已保留事务记录");
    const auto diagnostic = parse_tool_diagnostic(error_of(result)).value();
    EXPECT_EQ(diagnostic.rollback, "failed");
    EXPECT_EQ(diagnostic.exit_code, 2);
    EXPECT_FALSE(must(read_localization_journal()).committed);
}

TEST_F(ToolRuns, AJournalThatCannotBeCompletedUndoesTheRun) {
    tool.when("--no-relaunch", {step::writes(journal_file(), committed_journal(source).compact())});
    EXPECT_EQ(shown(run_localization_tool(job())), "汉化事务状态无效；已恢复汉化前状态");
    EXPECT_FALSE(platform::path_exists(journal_file()));
}

/// It gets the key that the user's environment holds now, and not one that ours holds from before; and only while
/// config.toml selects our provider.
TEST_F(ToolRuns, ACodexThatTheToolStartsDoesNotHoldUpTheRun) {
    const auto codex = StandIn::named("Codex.exe").always({step::hangs()});
    tool.always({step::starts(source / "Codex.exe"), step::prints("好")});
    const auto config = home / ".codex" / "config.toml";
    put_file(config, "model_provider = \"zarv_route\"\n");
    set_variable("ZARV_API_KEY", "sk-removed");
    must(run_localization_tool(job(ToolMode::uninstall)));
    EXPECT_THAT(progress, ElementsAre("restoring null 好"));
    EXPECT_THAT(codex.wait_for_starts().at(0).variables, Not(testing::Contains(HasSubstr("sk-removed"))));

    must(must(platform::UserEnvironment::open()).set("ZARV_API_KEY", "sk-secret"));
    const std::pair<std::string_view, bool> configs[] = {
        {"model_provider = \"zarv_route\"\n", true},
        {"model_provider = \"openai\"\n", false},
        {"[profiles.gw]\nmodel_provider = \"zarv_route\"\n", false},
        {"", false},
    };
    std::size_t starts = 1;
    for (const auto& [text, gets_key] : configs) {
        put_file(config, text);
        must(run_localization_tool(job(ToolMode::uninstall)));
        const auto variables = codex.wait_for_starts(++starts).back().variables;
        EXPECT_EQ(std::ranges::count(variables, "ZARV_API_KEY=sk-secret") > 0, gets_key) << text;
    }

    // The machine's file counts below config.toml, and a managed one above it, where Codex reads one.
    const bool managed_counts = platform::codex_reads_managed_config();
    const std::tuple<std::string_view, std::string_view, std::string_view, bool> layered[] = {
        {"", "config.toml", "model_provider = \"zarv_route\"\n", true},
        {"model_provider = \"openai\"\n", "config.toml", "model_provider = \"zarv_route\"\n", false},
        {"model_provider = \"zarv_route\"\n", "managed_config.toml", "model_provider = \"openai\"\n", !managed_counts},
        {"model_provider = \"zarv_route\"\n", "managed_config.toml", "model_provider = \"\n", true},
    };
    for (const auto& [text, name, outer, gets_key] : layered) {
        put_file(config, text);
        put_file(codex_machine / name, outer);
        must(run_localization_tool(job(ToolMode::uninstall)));
        const auto variables = codex.wait_for_starts(++starts).back().variables;
        EXPECT_EQ(std::ranges::count(variables, "ZARV_API_KEY=sk-secret") > 0, gets_key) << name << ": " << outer;
        must(platform::remove_file(codex_machine / name));
    }

    // An install starts no Codex, and so has no use for the key.
    put_file(config, "model_provider = \"zarv_route\"\n");
    tool.always({step::prints("好")});
    must(run_localization_tool(job(ToolMode::install)));
    EXPECT_THAT(tool.starts().back().arguments, testing::Contains("--no-relaunch"));
    EXPECT_THAT(tool.starts().back().variables, Not(testing::Contains(HasSubstr("sk-secret"))));
}

TEST_F(ToolRuns, AProtectedCodexIsElevatedAtOnceUnlessTheUserIsAnAdministrator) {
    StandIn powershell(tools / "powershell.exe");
    put_registered_codex(powershell);
    tool.when("--log-file", {logs("[error] 一\n[step 2/"), step::pauses(400ms), logs("8]\n [zarv-exit]  0 \n后\n")});
    must(run_localization_tool_with_elevation(job(ToolMode::install, {"--codex-path", "C:\\a b\\"}), false));

    EXPECT_THAT(progress,
                ElementsAre(StartsWith("applying 60 需要管理员权限"), "applying null 一", "applying 76 [step 2/8]"));
    ASSERT_THAT(modes(), ElementsAre("install"));
    EXPECT_THAT(tool.starts().front().arguments,
                ElementsAre(EndsWith(".mjs"), "install", "--log-file", HasSubstr("zarv-codex-zh-cn-install-"),
                            "--codex-path", "C:\\a b\\", "--no-relaunch"));
    EXPECT_EQ(must(read_localization_journal()).source_kind, "registered");
    EXPECT_TRUE(must(read_localization_journal()).committed);

    must(run_localization_tool_with_elevation(job(ToolMode::uninstall), true));
    EXPECT_THAT(tool.starts().back().arguments, ElementsAre(EndsWith(".mjs"), "uninstall"));
}

TEST_F(ToolRuns, AnElevatedRunIsJudgedByItsExitLine) {
    const auto after = [&](std::string_view log, Duration limit = 30s) {
        tool.forget_rules().always({logs(log)});
        return run_localization_tool_elevated(job(ToolMode::uninstall), {limit, 10ms});
    };
    const auto failed = after("1\n2\n3\n" + diagnostic_line("find_source") + "4\n\n5\n6\n7\n[zarv-exit] 3\n");
    EXPECT_EQ(shown(failed), "2；3；4；5；6；7（退出码：3）");
    EXPECT_EQ(parse_tool_diagnostic(error_of(failed)).value().step, "find_source");
    EXPECT_EQ(shown(after("[zarv-exit] -1\n")), "Codex 汉化工具退出码：-1");
    EXPECT_EQ(shown(after("[zarv-exit] 1.5\n")), "汉化工具结束标记无效，无法确认成功。");
    EXPECT_EQ(shown(after("[zarv-exit] 0", 300ms)), "汉化工具运行超过 15 分钟仍未结束，请重试。");
}

} // namespace
} // namespace helmwise::test
