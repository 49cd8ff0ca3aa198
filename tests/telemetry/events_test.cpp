#include "base/text.h"
#include "kit/calls.h"
#include "kit/codex_fixtures.h"
#include "kit/outbox.h"
#include "localization_diagnostic/classification.h"
#include "telemetry/commands.h"
#include "telemetry/installer_report.h"
#include "telemetry/operation.h"
#include "telemetry/redaction.h"

namespace helmwise::test {
namespace {

TEST(Redaction, LetsNoSecretPersonOrPlaceThrough) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {" 下载\t失败　 and/or \r\nsk-second-line", "下载 失败 and/or"},
        {"Authorization: x", "[redacted]"},
        {"task-3 failed", "[redacted]"},
        {R"({"PASSWORD":1})", "[redacted]"},
        {"兑换码无效", "[redacted]"},
        {"got {1}", "[redacted structured content]"},
        {R"(打开C:\Users\x失败)", "[redacted location]"},
        {"see https://a.example", "[redacted location]"},
        {"in (/etc/x)", "[redacted location]"},
        {"in ~/config", "[redacted location]"},
        {R"(读取失败：\\host\share\name)", "[redacted location]"},
        {"contact a@b now", "contact [redacted] now"},
        {"x=" + std::string(32, 'a') + " " + std::string(31, 'a'), "[redacted] " + std::string(31, 'a')},
    };
    for (const auto& [text, redacted] : cases)
        EXPECT_EQ(redact_text(text), redacted) << text;
    EXPECT_EQ(count_characters(redact_text(replace_all(std::string(10'000, '.'), ".", "字"))), 500);
}

TEST(Redaction, CleansEveryFieldOfAnEvent) {
    const std::string key = "sk-1";
    const auto event =
        sanitize_event({"a\nb", 7, key, key, key, std::string(30, '-'), key, key, key, 8, R"(C:\x\App.MSIX)", "o\x7F",
                        key, std::string(70, 's'), key, true, LocalizationDiagnostic{.step = key}});
    EXPECT_EQ(replace_all(to_json(event).compact(), "[redacted]", ""),
              R"({"id":"ab","occurredAt":7,"appVersion":"","codexVersion":"","stage":"",)"
              R"("outcome":"--------------------","errorCode":"","installMethod":"","osArch":"","elapsedMs":8,)"
              R"("pathKind":"package","operation":"o","errorMessage":"","sessionId":")" +
                  std::string(64, 's') + R"(","source":"","fatal":true})");
}

using Events = Profile;

TEST_F(Events, AnOperationRecordsItsStartAndItsOutcome) {
    put_managed_codex({.version = "4.5"});
    const RecordedOperation operation("install", "codex.install");
    const auto error = attach_failure_diagnostic("backup", "Bearer hunter2", "1");
    EXPECT_EQ(error_of(operation.finish(Result<>(std::unexpected(error)), [](auto) { return "timeout"; })), error);
    operation.succeeded("portable");
    EXPECT_THAT(queued_outcomes(), ElementsAre("codex.install started", "codex.install failed timeout",
                                               "codex.install succeeded portable"));

    const auto events = queued_events();
    EXPECT_EQ(events[0]["codexVersion"], "4.5");
    EXPECT_TRUE(events[0]["elapsedMs"].is_null());
    EXPECT_TRUE(events[1]["elapsedMs"].number());
    EXPECT_EQ(events[1]["errorMessage"], "[redacted structured content]");
    EXPECT_NE(events[0]["id"], events[1]["id"]);
    EXPECT_EQ(events[0]["sessionId"], events[1]["sessionId"]);
}

TEST_F(Events, ALocalizationFailureIsToldByItsDiagnostic) {
    const auto error = attach_failure_diagnostic("backup", "拒绝访问", "1");
    const auto event = sanitize_event(build_operation_event("localization", "o", error, 25h, "operation_failed", {}));
    EXPECT_EQ(event.error_code, "localization.backup.permission_denied");
    EXPECT_EQ(event.error_message, "Localization failure: backup; permission_denied");
    EXPECT_EQ(event.diagnostic.value().tool_version, "1");
    EXPECT_EQ(event.elapsed_ms, 86'400'000);
}

TEST_F(Events, TheInstallerReportsUnderItsOwnSession) {
    for (const auto& session : {std::string(), std::string("a b"), std::string(65, 'a')})
        EXPECT_EQ(error_of(report_installer_event("started", session, {})), "Invalid installer result");
    EXPECT_FALSE(report_installer_event("Started", {}, {}));
    EXPECT_FALSE(report_installer_event("failed", {}, "other"));

    must(report_installer_event("failed", std::string(64, 'a'), "installation_cancelled"));
    EXPECT_THAT(queued_outcomes(), ElementsAre("setup.install failed installation_cancelled"));
    EXPECT_EQ(queued_events().at(0)["sessionId"], Json(std::string(64, 'a')));
    EXPECT_EQ(queued_events().at(0)["source"], "installer");

    set_variable("GITHUB_ACTIONS", "true");
    set_variable("RUNNER_ENVIRONMENT", "github-hosted");
    must(report_installer_event("succeeded", {}, {}));
    EXPECT_EQ(queued_events().at(1)["source"], "probe");

    set_variable("LOCALAPPDATA", std::nullopt);
    EXPECT_EQ(error_of(report_installer_event("started", {}, {})), "client telemetry storage unavailable");
}

struct ClientHealth : Profile {
    Commands commands{register_telemetry_commands};

    Result<Json> report(const Json& changes) {
        auto event = R"({"stage":"runtime","outcome":"failed","operation":"ui.error"})"_json;
        for (const auto& [key, value] : *changes.object())
            event.set(key, value);
        return commands.call("record_client_event", Json::Object{{"event", event}});
    }
};

TEST_F(ClientHealth, NoWordOfThePageIsRecorded) {
    const std::tuple<Json, const char*, Json> cases[] = {
        {R"({"operation":"launch_client","errorMessage":"x"})"_json, "errorMessage", "Client runtime operation failed"},
        {R"({"operation":"query_account","stage":"account"})"_json, "errorMessage", "Account operation failed"},
        {R"({"errorMessage":"TypeError: Operation failed"})"_json, "errorMessage", "TypeError: Operation failed"},
        {R"({"errorMessage":"TypeError: x is null"})"_json, "errorMessage", "Error: Operation failed"},
        {R"({"outcome":"succeeded","errorMessage":"x"})"_json, "errorMessage", nullptr},
        {R"({"errorCode":"timeout"})"_json, "errorCode", "timeout"},
        {R"({"errorCode":"EPERM"})"_json, "errorCode", "operation_failed"},
        {R"({"elapsedMs":100000000})"_json, "elapsedMs", 86'400'000},
        {R"({"fatal":true})"_json, "fatal", false},
    };
    for (const auto& [changes, key, recorded] : cases) {
        EXPECT_TRUE(must(report(changes)).is_null());
        EXPECT_EQ(queued_events().back()[key], recorded) << changes.compact();
    }
}

TEST_F(ClientHealth, WhatIsNotInTheTableIsRefused) {
    EXPECT_EQ(error_of(report(R"({"operation":"stop_client","stage":""})"_json)),
              "Unsupported client health operation");
    EXPECT_EQ(error_of(report(R"({"stage":"configuration"})"_json)), "Invalid client health event");
    EXPECT_EQ(error_of(report(R"({"outcome":"Failed"})"_json)), "Invalid client health event");
    EXPECT_THAT(error_of(report(R"({"extra":1})"_json)), EndsWith("未知的字段 extra"));
    EXPECT_THAT(queued_events(), IsEmpty());

    put_file(telemetry_folder(), "in the way");
    EXPECT_TRUE(report(Json::Object{}));
}

} // namespace
} // namespace helmwise::test
