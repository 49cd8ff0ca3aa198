/*
 * Tests the diagnostic records that travel inside message text as a marker followed by JSON:
 * finding them, stripping them, and attaching them to failures with a category. Most expected
 * texts are built with marked(), so a case names just the fields that differ from the defaults.
 */
#include "localization_diagnostic/diagnostic.h"

#include "base/text.h"
#include "kit/expect.h"
#include "localization_diagnostic/classification.h"

namespace helmwise::test {
namespace {

std::string marked(const LocalizationDiagnostic& diagnostic) {
    return std::string(diagnostic_marker) + to_json(diagnostic).compact();
}

TEST(Diagnostic, TheFirstValidRecordIsFound) {
    const auto valid = marked({.step = "backup"});
    // Each of these breaks a single thing in an otherwise valid record; the last two are cut off
    // inside the JSON and right after the marker.
    for (const auto& invalid : {marked({.version = 2}), marked({.step = "other"}), marked({.category = "other"}),
                                marked({.install_kind = "Portable"}), marked({.package_identity = "other"}),
                                marked({.rollback = ""}), marked({.tool_version = std::string(2048, '1')}),
                                replace_all(valid, "rollback", "other"), valid.substr(0, 30), valid.substr(0, 18)}) {
        EXPECT_FALSE(parse_tool_diagnostic(invalid)) << invalid;
        // A bad record in front must not hide the valid one, and the second valid one must not
        // replace it.
        EXPECT_EQ(parse_tool_diagnostic(invalid + valid + "失败" + marked({})).value().step, "backup");
    }
}

TEST(Diagnostic, ADetailOfTheWrongFormIsDroppedAlone) {
    const std::string code = "0x8007000A";
    // The path as a version, the capital X and the lower-case errno name are dropped, while the
    // record and its exit code stay. Of the six codes the four equal ones remain, so repeats are
    // not merged.
    const auto found = parse_tool_diagnostic(marked({.tool_version = "C:\\Users",
                                                     .system_code = "0X80070005",
                                                     .system_codes = {{"0x1", code, code, code, code, "0x00000000"}},
                                                     .errno_name = "enospc",
                                                     .exit_code = -1}));
    EXPECT_EQ(marked(found.value()), marked({.system_codes = std::vector(4, code), .exit_code = -1}));
}

TEST(Diagnostic, StrippingLeavesTheMessageAndStopsAtWhatIsNotJson) {
    // The 12 is JSON though not a record, so it goes with its marker. Separators next to removed
    // markers go too, and the words stay apart by one space.
    EXPECT_EQ(strip_diagnostic_markers(marked({}) + "\n; 失败 [zarv-diagnostic] 12了；" + marked({})), "失败 了");
    // Stripping does not ask for a valid record: a version of 2048 characters is already refused
    // by the parser, yet this longer one is removed.
    EXPECT_EQ(strip_diagnostic_markers(marked({.tool_version = std::string(5000, '1')})), "");
    // The open brace never becomes complete JSON, so everything from there on stays, even the
    // whole record behind it. The separator at the end is still trimmed.
    const auto unfinished = "[zarv-diagnostic] {" + marked({});
    EXPECT_EQ(strip_diagnostic_markers(unfinished + " ；"), unfinished);
}

TEST(Diagnostic, TheUserSeesNotEvenABrokenRecord) {
    const auto broken = marked({}).substr(0, 30);
    // Unlike plain stripping, this removes cut-off records as well. Each ends at the separator or
    // line break behind it, so the words and the break between them survive.
    EXPECT_EQ(without_diagnostics(broken + "；一" + broken + "\n二" + marked({}) + "；" + broken), "一\n二");
}

TEST(Classification, GoesByKeywordAndThenByStep) {
    // Step, message and expected category. Cancelled wins over access denied, and a known code
    // over the words "not found". The word timeout means network during a download but nothing in
    // tool_start, and an empty message is judged by its step.
    const std::array<const char*, 3> cases[] = {
        {"tool_start", "拒绝访问，已取消", "uac_cancelled"},
        {"language_pack_download", "SHA-256 不符", "checksum_mismatch"},
        {"tool_start", "磁盘空间不足", "disk_full"},
        {"tool_start", "not found: 0x80070005", "permission_denied"},
        {"tool_start", "Timed Out", "timeout"},
        {"preflight", "尚未安装", "source_missing"},
        {"language_pack_download", "timeout", "network"},
        {"postcheck", "", "verification_failed"},
        {"tool_start", "timeout", "unknown"},
    };
    for (const auto& [step, message, category] : cases)
        EXPECT_EQ(parse_tool_diagnostic(attach_failure_diagnostic(step, message, "1")).value().category, category);
}

TEST(Classification, OnlyTheFirstCodeIsTried) {
    // The words name no cause, so the category comes from the code. The record holds it in lower
    // case, while the message keeps its own spelling.
    EXPECT_EQ(
        attach_failure_diagnostic("tool_start", "错误 0X800704C7", "0.1-a"),
        R"([zarv-diagnostic] {"version":1,"step":"tool_start","category":"uac_cancelled","installKind":"unknown",)"
        R"("packageIdentity":"unknown","rollback":"not_attempted","toolVersion":"0.1-a",)"
        R"("systemCode":"0x800704c7","systemCodes":["0x800704c7"]})"
        "\n错误 0X800704C7");
    // 0x1 comes first and is not of the accepted form; the search does not go on to the good code
    // after it, so neither code field is written.
    EXPECT_THAT(attach_failure_diagnostic("launch", "0x1 0x80070005", "1"), Not(HasSubstr("systemCode")));
}

TEST(Classification, TheToolsOwnRecordIsKeptAndAmended) {
    const auto printed = "超时；" + marked({.step = "patch_asar"});
    EXPECT_EQ(attach_failure_diagnostic("tool_start", printed, "1"), printed);
    // The second exit code replaces the first, and the tool's own step outlives both calls. The
    // amended record moves to the front, with the message on the next line.
    EXPECT_EQ(attach_rollback_outcome(attach_exit_code(attach_exit_code(printed, 3, "1"), -1, "1"), true, "1"),
              marked({.step = "patch_asar", .rollback = "succeeded", .exit_code = -1}) + "\n超时");

    EXPECT_FALSE(failed_before_changes(printed));
    // Without a record the answer is no, even for a cancelled message; the same message counts
    // once a record is attached.
    EXPECT_FALSE(failed_before_changes("取消"));
    EXPECT_TRUE(failed_before_changes(attach_exit_code("取消", 1, "1")));
    EXPECT_TRUE(failed_before_changes(marked({.step = "find_install"})));
}

TEST(Classification, AFailedCheckSaysWhatBecameOfTheRollback) {
    EXPECT_THAT(postcheck_failure_message("英文", std::nullopt, "1"),
                EndsWith("}\n汉化后置校验未通过（英文）；已执行回滚"));
    // The rollback's error brings a record with the step restore. It gives way to the one for
    // postcheck, and just its message is kept at the end; without an error the rollback counts as
    // done.
    EXPECT_EQ(
        postcheck_failure_message("英文", marked({.step = "restore"}) + "\n超时", "1"),
        marked({.step = "postcheck", .category = "verification_failed", .rollback = "failed", .tool_version = "1"}) +
            "\n汉化后置校验未通过（英文）；回滚失败：超时");
}

} // namespace
} // namespace helmwise::test
