#include "base/quoting.h"
#include "codex_localization/activity.h"
#include "codex_localization/apply.h"
#include "codex_localization/commands.h"
#include "codex_localization/journal.h"
#include "codex_localization/localized_copy.h"
#include "codex_localization/tool_fixture.h"
#include "kit/calls.h"
#include "kit/outbox.h"
#include "process/client_processes.h"
#include "process/powershell.h"

namespace helmwise::test {
namespace {

bool user_is_admin = true;

constexpr char installing[] = "--no-relaunch";
constexpr char patched_report[] = R"({"codexFound": true, "patchInstalled": true})";

struct Localization : ToolProfile {
    ~Localization() override { user_is_admin = true; }

    Result<Json> apply(std::string action) {
        const auto call = commands.start("apply_codex_localization", Json::Object{{"action", action}});
        auto answer = call.answer();
        records = call.progress();
        progress.clear();
        std::ranges::transform(records, std::back_inserter(progress), progress_line);
        return answer;
    }

    /// Codex, and the files of a copy that only the tool's note is missing for.
    void put_codex() {
        put_localized_copy(put_managed_codex());
        put_active_kind("portable");
        must(platform::remove_file(note));
        must(platform::remove_file(journal_file()));
    }

    Step makes_copy() const { return step::writes(note, to_text(copy_folder())); }

    /// Only for tests of the shortcuts: every look for Codex starts it too, which is slow under Wine.
    Path put_powershell() const { return StandIn(tools / "powershell.exe").path(); }

    /// The scripts that PowerShell was given for the shortcuts.
    std::vector<std::string> shortcut_scripts() const {
        std::vector<std::string> scripts;
        for (const auto& start : powershell.starts())
            if (start.arguments.back().contains("'Codex 简体中文版.lnk'"))
                scripts.push_back(start.arguments.back());
        return scripts;
    }

    const Commands commands{register_codex_localization_commands};
    const Path note = in_codex_home("zh-cn-patched-active.txt");
    StandIn powershell = StandIn::named("powershell.exe");
    std::vector<Json> records;
    std::vector<std::string> progress;
};

TEST_F(Localization, AnInstallFetchesTheToolFromTheMirrorAndARestoreReusesIt) {
    put_powershell();
    put_codex();
    const auto pack = make_zip(tool_files());
    put_file(root / "pack.zip", pack);
    set_variable("TEST_LANGUAGE_PACK_SHA256", sha256_hex(pack));
    StandIn curl(tools / "curl.exe");
    curl.when("/api/devovur/", {step::exits(22)}).always({step::copies(root / "pack.zip", argument_after("--output"))});
    tool.when(installing, {step::prints("[step 4/8] 复制\n"), makes_copy()})
        .when("uninstall", {step::removes(note)})
        .always({step::prints(patched_report)});

    const auto status = must(apply("install"));
    EXPECT_EQ(status["localized"], Json(true));
    EXPECT_THAT(*status["detail"].text(), StartsWith("汉化已生效。请用桌面上的"));
    EXPECT_THAT(progress,
                ElementsAre("preparing 0 正在准备 Codex 汉化…", StartsWith("downloading 0"), StartsWith("verifying 62"),
                            StartsWith("extracting 64"), StartsWith("extracting 68"), StartsWith("applying 70"),
                            "applying 84 [step 4/8] 复制", "complete 100 Codex 汉化完成。"));
    EXPECT_EQ(records.at(2)["totalBytes"], Json(pack.size()));
    EXPECT_EQ(curl.starts().at(1).arguments.back(),
              "https://code.zarv.example/zarv/zarv-connect-releases/releases/download/codex-zh-cn-v0.1.10-zarv17/"
              "ZARV-Codex-zh-CN-v0.1.10-zarv17.zip");
    EXPECT_THAT(names_in(temp), IsEmpty());
    const auto launcher = localized_codex_copy_executable().value();

    EXPECT_EQ(must(apply("restore"))["localized"], Json(false));
    EXPECT_THAT(progress, ElementsAre(StartsWith("preparing 0"), StartsWith("preparing 65"), StartsWith("restoring 70"),
                                      "complete 100 已恢复 Codex 英文界面。"));
    EXPECT_FALSE(platform::path_exists(journal_file()));
    EXPECT_THAT(shortcut_scripts(), testing::Each(StartsWith(powershell_utf8_output)));
    // A missing shortcut is no error: even a silenced one would make PowerShell exit with 1.
    EXPECT_THAT(shortcut_scripts().back(), HasSubstr("if(Test-Path -LiteralPath $link){ Remove-Item"));
    EXPECT_THAT(shortcut_scripts(),
                ElementsAre(HasSubstr("$target=" + quote_for_powershell(to_text(launcher))), HasSubstr("Remove-Item")));
    EXPECT_THAT(queued_outcomes(),
                ElementsAre("codex.localization.install started", "codex.localization.install succeeded",
                            "codex.localization.restore started", "codex.localization.restore succeeded"));
}

TEST_F(Localization, APackWithAnotherDigestIsNeverUnpacked) {
    StandIn(tools / "curl.exe")
        .when("/api/devovur/", {step::writes(argument_after("--output"), "")})
        .always({step::writes(argument_after("--output"), "another pack")});
    EXPECT_EQ(error_of(apply("restore")), "下载汉化语言包失败，所有镜像均不可用：portal.zarv.example: 汉化语言包为空；"
                                          "code.zarv.example: 汉化语言包 SHA-256 不匹配");
    EXPECT_THAT(names_in(temp), IsEmpty());
    EXPECT_THAT(names_in(tool_folder.parent_path()), IsEmpty());
    EXPECT_THAT(queued_outcomes().back(), EndsWith("localization.language_pack_download.checksum_mismatch"));
}

TEST_F(Localization, EnglishComesBackWithoutTheToolWhereOnlyACopyWasMade) {
    put_powershell();
    const StandIn curl = StandIn(tools / "curl.exe").always({step::exits(22)});
    const auto managed = put_managed_codex();
    put_active_kind("portable");
    // Only a copy that runs is in the way: the official Codex beside it is left alone.
    const std::tuple<std::function<void()>, bool, bool> localizations[] = {
        {[] {}, true, true},
        {[] {}, true, false},
        {[&] { put_in_place_marker(managed); }, false, false},
        {[&] { put_localized_package(); }, false, false},
    };
    StandIn(tools / "taskkill.exe").always({step::acts_as_taskkill()});
    for (const auto& [also, without_tool, copy_runs] : localizations) {
        auto copy = put_localized_copy(managed);
        also();
        if (copy_runs)
            copy.always({step::hangs()}).launch();
        else if (without_tool)
            StandIn(managed / "Codex.exe").always({step::hangs()}).launch();
        const auto fetches = curl.starts().size();
        const auto shortcut_syncs = shortcut_scripts().size();
        const auto restored = apply("restore");
        if (without_tool) {
            EXPECT_EQ(must(restored)["localized"], Json(false));
            EXPECT_THAT(progress,
                        ElementsAre("preparing 0 正在准备 Codex 汉化…", "restoring 70 正在关闭 Codex 并恢复英文界面…",
                                    "complete 100 已恢复 Codex 英文界面。"));
            EXPECT_EQ(curl.starts().size(), fetches);
            EXPECT_THAT(names_in(home / ".codex"), IsEmpty());
            ASSERT_EQ(shortcut_scripts().size(), shortcut_syncs + 1);
            EXPECT_THAT(shortcut_scripts().back(), HasSubstr("Remove-Item"));
            EXPECT_FALSE(codex_localization_active());
            EXPECT_FALSE(is_any_process_running({"ChatGPT.exe"}));
            EXPECT_EQ(is_any_process_running({"Codex.exe"}), !copy_runs);
            EXPECT_EQ(queued_outcomes().back(), "codex.localization.restore succeeded");
        } else {
            EXPECT_THAT(error_of(restored), StartsWith("下载汉化语言包失败"));
            EXPECT_TRUE(localized_copy_note_exists());
        }
        for (const auto* marker : {"zh-cn-inplace.json", "zh-cn-registered.json"})
            std::ignore = platform::remove_file(in_codex_home(marker));
    }
    EXPECT_THAT(tool.starts(), IsEmpty());
}

TEST_F(Localization, NothingStartsWithoutAKnownActionAndACodex) {
    EXPECT_EQ(error_of(apply("uninstall")), "不支持的汉化操作。");
    EXPECT_EQ(queued_outcomes().back(), "codex.localization.install failed operation_failed");
    EXPECT_EQ(error_of(apply("install")), "尚未检测到可用的 Codex，请先完成安装，再进行汉化。");
    EXPECT_THAT(queued_outcomes().back(), HasSubstr("failed localization.preflight."));
    EXPECT_THAT(progress, IsEmpty());
}

TEST_F(Localization, AFailedRunIsUndone) {
    put_powershell();
    put_codex();
    put_tool();
    tool.when(installing, {step::complains("[zarv-diagnostic] {\neperm\n磁盘空间不足\n"), step::exits(3)})
        .always({step::prints("还原")});
    EXPECT_EQ(error_of(apply("install")), "eperm；磁盘空间不足；已恢复汉化前状态");
    EXPECT_THAT(modes(), ElementsAre("install", "uninstall"));
    EXPECT_EQ(progress.back(), "restoring null 还原");
    EXPECT_FALSE(platform::path_exists(journal_file()));
    EXPECT_THAT(shortcut_scripts(), ElementsAre(HasSubstr("Remove-Item")));
    EXPECT_EQ(queued_events().back()["diagnostic"]["rollback"], Json("succeeded"));
}

TEST_F(Localization, ARetryAfterARunThatCouldNotBeUndoneSucceeds) {
    put_powershell();
    put_codex();
    put_tool();
    const auto launcher = local_app_data / "Programs" / "Codex" / "Codex.exe";
    const auto as_installed = sha256_hex(content_of(launcher));
    tool.once_when(installing, {step::writes(launcher, "patched"), step::exits(2)})
        .once_when("uninstall", {step::exits(1)})
        .always({step::prints(patched_report)});
    EXPECT_THAT(error_of(apply("install")), HasSubstr("已保留事务记录"));

    EXPECT_EQ(must(apply("install"))["localized"], Json(true));
    EXPECT_EQ(must(read_localization_journal()).original_sha256, as_installed);
    EXPECT_THAT(modes(), ElementsAre("install", "uninstall", "install", "status"));
}

TEST_F(Localization, ARunThatChangedNothingLeavesAWorkingCopyItsShortcuts) {
    put_powershell();
    put_localized_copy(put_managed_codex());
    put_tool();
    tool.once_when(installing, {step::complains(diagnostic_line("preflight") + "不行"), step::exits(1)});
    EXPECT_EQ(error_of(apply("install")), "不行");

    // An elevated run that does not start is all that we see of a declined prompt.
    const auto runtime = tool_folder / "runtime" / "node.exe";
    tool.always({step::complains(diagnostic_line("preflight") + "[zarv-need-admin]"), step::exits(1)});
    const auto decline = [&](const Json& record) {
        if (record["percent"] == Json(60))
            std::ignore = platform::remove_file(runtime);
    };
    EXPECT_THAT(error_of(apply_codex_localization("install", LocalizationChannel(decline))),
                HasSubstr("本次授权已取消"));
    EXPECT_THAT(shortcut_scripts(), IsEmpty());
}

TEST_F(Localization, AnInstallThatFailsItsCheckIsRolledBackWithItsShortcuts) {
    const auto shortcut_maker = put_powershell();
    put_codex();
    put_tool();
    tool.when(installing, {makes_copy()}).once_when("--json", {step::prints(R"({"codexFound": false})")});
    EXPECT_EQ(error_of(apply("install")), "汉化后置校验未通过（尚未检测到 Codex，请先完成 Codex 安装。）；已执行回滚");
    EXPECT_THAT(modes(), ElementsAre("install", "status", "uninstall"));
    EXPECT_THAT(shortcut_scripts(), ElementsAre(HasSubstr("CreateShortcut"), HasSubstr("Remove-Item")));
    EXPECT_FALSE(codex_localization_active());

    must(platform::remove_file(shortcut_maker));
    tool.always({step::complains("坏了"), step::exits(1)});
    EXPECT_EQ(error_of(apply("install")), "汉化后置校验未通过（汉化状态检查失败：坏了）；回滚失败：坏了");
    EXPECT_TRUE(platform::path_exists(journal_file()));
}

TEST_F(Localization, ARunThatLacksRightsIsRepeatedElevated) {
    put_codex();
    put_tool();
    tool.when("--log-file", {makes_copy(), step::appends(argument_after("--log-file"), "[ok] 好\n[zarv-exit] 0\n")})
        .when(installing, {step::complains(diagnostic_line("preflight") + "[zarv-need-admin]"), step::exits(1)})
        .always({step::prints(patched_report)});
    EXPECT_EQ(must(apply("install"))["localized"], Json(true));
    EXPECT_THAT(modes(), ElementsAre("install", "install", "status"));
    EXPECT_THAT(progress,
                testing::IsSupersetOf({"applying 60 此步骤需要管理员权限，正在重新申请…", "applying null 好"}));
}

TEST_F(Localization, TheToolIsPointedAtCodexAndElevatedOnlyForAUserWhoLacksTheRights) {
    put_powershell();
    const auto codex = to_text(put_registered_codex(powershell));
    put_tool();
    tool.when("--log-file", {step::appends(argument_after("--log-file"), "[zarv-exit] 0\n")})
        .when("--json", {step::prints(patched_report)});
    must(apply("restore"));
    user_is_admin = false;
    must(apply("restore"));

    ASSERT_THAT(modes(), ElementsAre("uninstall", "status", "uninstall", "status"));
    using testing::_;
    EXPECT_THAT(tool.starts()[0].arguments, ElementsAre(_, _, "--codex-path", codex));
    EXPECT_THAT(tool.starts()[2].arguments, ElementsAre(_, _, "--log-file", _, "--codex-path", codex));
}

TEST_F(Localization, TheAnswerSaysHowToStartTheLocalizedCodex) {
    put_powershell();
    put_codex();
    put_tool();
    tool.always({step::prints(patched_report)});
    powershell.when("CreateShortcut", {step::complains("只读。\r\n"), step::exits(1)});
    const auto detail = [&] { return *must(apply("install"))["detail"].text(); };

    // Patched where it lies, and without a marker of that: there is no copy to make a shortcut to.
    EXPECT_THAT(detail(), StartsWith("汉化已生效。直接从开始菜单"));
    EXPECT_THAT(progress, Not(testing::Contains(StartsWith("applying 98"))));
    EXPECT_THAT(shortcut_scripts(), ElementsAre(HasSubstr("Remove-Item")));

    tool.forget_rules().when(installing, {makes_copy()}).always({step::prints(patched_report)});
    EXPECT_THAT(detail(), StartsWith("汉化已生效，但快捷方式创建失败：更新 Codex 汉化快捷方式失败：只读。请用"));
    EXPECT_THAT(progress, testing::Contains("applying 98 更新 Codex 汉化快捷方式失败：只读。"));
    put_in_place_marker(put_managed_codex());
    EXPECT_THAT(detail(), StartsWith("汉化已生效。直接从开始菜单"));
    EXPECT_THAT(shortcut_scripts().back(), HasSubstr("Remove-Item"));
    // A registered package is started by its own icon: the copy beside it gets no shortcut.
    must(platform::remove_file(in_codex_home("zh-cn-inplace.json")));
    put_localized_package();
    EXPECT_THAT(detail(), HasSubstr("「ChatGPT 汉化版」"));
    EXPECT_THAT(shortcut_scripts().back(), HasSubstr("Remove-Item"));
}

TEST_F(Localization, ARestoreThatDoesNotTakeIsNotCalledASuccess) {
    put_localized_copy(put_managed_codex());
    put_tool();
    tool.when("--json", {step::prints(patched_report)});
    EXPECT_EQ(must(apply("restore"))["localized"], Json(true));
    EXPECT_EQ(progress.back(), "complete 100 汉化组件已安装。首次启动后将自动完成真实页面验证。");
    EXPECT_EQ(queued_outcomes().back(), "codex.localization.restore failed verification_failed");

    // A managed Codex that was patched where it lies: only the tool can tell.
    put_codex();
    must(apply("install"));
    EXPECT_EQ(must(apply("restore"))["localized"], Json(true));
    tool.forget_rules().when("--json", {step::prints(R"({"codexFound": true, "patchInstalled": false})")});
    EXPECT_EQ(must(apply("restore"))["localized"], Json(false));
    EXPECT_FALSE(codex_localization_active());
}

TEST_F(Localization, ASecondCallIsRefusedWhileTheFirstRuns) {
    put_tool();
    tool.when("uninstall", {step::awaits(root / "go")});
    const auto first = commands.start("apply_codex_localization", Json::Object{{"action", "restore"}});
    tool.wait_for_starts();
    EXPECT_EQ(error_of(apply("restore")), "Codex 汉化操作正在进行，请等待本次操作结束。");
    EXPECT_EQ(must(commands.call("check_codex_localization"))["toolReady"], Json(true));
    put_file(root / "go", "");
    must(first.answer());
    must(apply("restore"));
}

} // namespace

/// See CMakeLists.txt.
extern "C" bool __wrap__ZN8helmwise8platform16is_user_an_adminEv() {
    return user_is_admin;
}

} // namespace helmwise::test
