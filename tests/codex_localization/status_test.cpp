#include "codex_localization/status.h"

#include "codex_localization/tool_fixture.h"
#include "codex_localization/tool_status.h"

namespace helmwise::test {
namespace {

struct Status : ToolProfile {
    std::string detail() const { return must(check_codex_localization()).detail; }

    Result<LocalizationStatus> after(std::vector<Step> steps) {
        tool.forget_rules().always(std::move(steps));
        return check_codex_localization();
    }
};

TEST(ToolReport, IsFoundAmongLogLinesInEitherEncoding) {
    const std::string text =
        "log \r\n{\"other\": 1}\n \uFEFF{\"codexFound\": true, \"codexPath\": \"中\", \"new\": 1}\r\nlog";
    const auto units = utf8_to_utf16(text);
    const std::string wide(reinterpret_cast<const char*>(units.data()), units.size() * 2);
    for (const auto& bytes : {text, "\xFF\n" + text, wide, "\xFF\xFE" + wide + "!"})
        EXPECT_EQ(must(parse_tool_status_output(bytes)).codex_path, "中");

    EXPECT_EQ(error_of(parse_tool_status_output(" no \n")), "汉化状态返回内容无效：no");
    EXPECT_THAT(
        error_of(parse_tool_status_output("{\"codexFound\": true, \"pluginsTotal\": -1}\n{\"codexFound\": true}")),
        StartsWith("解析汉化状态失败："));
}

TEST_F(Status, WithoutTheToolComesFromWhatItLeft) {
    EXPECT_EQ(to_json(must(check_codex_localization())), R"({
        "supported": true, "toolReady": false, "localized": false, "runtimeVerified": false, "readyToInstall": true,
        "codexPath": null, "toolVersion": "0.1.10-zarv17",
        "detail": "可以一键安装 Codex 简体中文；首次使用需要下载约 34 MB 语言包。"})"_json);

    const auto source = put_managed_codex();
    put_localized_copy(source);
    EXPECT_EQ(detail(), "Codex 简体中文界面已生效。");
    put_managed_codex({.version = "2.0.0.0"});
    EXPECT_THAT(detail(), StartsWith("检测到一份残留的汉化副本"));
    put_in_place_marker(source);
    EXPECT_THAT(detail(), HasSubstr("随旧版本一起被替换掉了"));
    StandIn powershell(tools / "powershell.exe");
    put_registered_codex(powershell, {.version = "1.5.0.0"});
    put_localized_package();
    EXPECT_THAT(detail(), StartsWith("Codex 官方版已经更新到 1.5.0.0"));
}

TEST_F(Status, BelievesTheToolOnlyAsFarAsTheJournalAgrees) {
    put_tool();
    const auto source = put_managed_codex();
    const std::pair<std::string, std::string> reports[] = {
        {R"({"patchInstalled": true})", "尚未检测到 Codex，请先完成 Codex 安装。"},
        {R"({"codexFound": true, "runtimeLocalized": true, "pluginsTotal": 1})",
         "汉化校验未通过：菜单翻译、中文语言设置、插件翻译未就绪。"},
        {R"({"codexFound": true, "asarLocalized": true, "runtimeLocalized": true, "localeZhCn": true, "messages": ["a", "b [zarv-diagnostic] {}"]})",
         "b"},
        {R"({"codexFound": true, "patchInstalled": true})", "汉化组件已写入，但安装来源标记未通过校验。"},
    };
    for (const auto& [report, text] : reports) {
        const auto status = must(after({step::prints(report), step::exits(2)}));
        EXPECT_FALSE(status.localized);
        EXPECT_EQ(status.detail, text);
    }
    EXPECT_THAT(tool.starts().front().arguments,
                ElementsAre(EndsWith("patch-codex-zh-cn.mjs"), "status", "--json", "--codex-path", to_text(source)));

    put_localized_copy(source);
    const auto verified = step::complains(
        R"({"codexFound":true,"patchInstalled":true,"runtimeVerified":true,"runtimeTranslatedCount":7})");
    EXPECT_EQ(must(after({verified})).detail, "Codex 简体中文界面已通过真实页面验证（已命中 7 处）。");
    put_managed_codex({.version = "2.0.0.0"});
    EXPECT_THAT(detail(), HasSubstr("已随包体替换失效"));
}

TEST_F(Status, SurvivesAToolThatBabblesFailsOrHangs) {
    put_tool();
    const auto source = put_managed_codex();
    const auto status = must(after({step::prints({"\xFF\xFE\x00\xD8\x01", 5}), step::complains("\x80{")}));
    EXPECT_EQ(status.detail, "汉化状态输出暂时不可读，请重新执行汉化。");
    EXPECT_EQ(status.codex_path, to_text(source));

    const auto complaint = step::complains(" 坏了\n" + diagnostic_line("postcheck"));
    EXPECT_EQ(error_of(after({step::prints(R"({"codexFound": true})"), complaint, step::exits(1)})),
              "汉化状态检查失败：坏了");
    tool.forget_rules().always({step::hangs()});
    EXPECT_EQ(error_of(report_localization_status(0s)), "汉化状态检查超时（0 秒），请重试。");
}

} // namespace
} // namespace helmwise::test
