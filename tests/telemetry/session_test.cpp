#include "telemetry/session.h"

#include "kit/outbox.h"
#include "kit/stand_in.h"
#include "telemetry/event.h"
#include "telemetry/peer.h"

namespace helmwise::test {
namespace {

/// Windows ends the process itself, with the exception's code, once it has made its report.
constexpr int exit_code_of_fault = on_windows ? static_cast<int>(0xC000'0005) : 101;

struct Session : Profile {
    StandIn tasklist{tools / "tasklist.exe"};
    const Path sessions = telemetry_folder() / "sessions";
    const Path panic_file = telemetry_folder() / "panic-event.json";

    void put_marker(const std::string& name, ProcessId process, std::uint64_t age = 0) {
        put_file(sessions / name,
                 fmt::format(R"({{"sessionId":"{}","appVersion":"0.0.1","startedAt":{},"processId":{}}})", name,
                             unix_seconds() - age, process));
    }
};

TEST_F(Session, ACleanRunStartsOnceAndLeavesNoMarker) {
    start_telemetry_session();
    start_telemetry_session();
    EXPECT_THAT(names_in(sessions),
                ElementsAre(fmt::format("{}-{}.json", platform::current_process_id(), process_session_id())));
    EXPECT_EQ(content_of(telemetry_folder() / "device-seed").size(), 64);
    end_telemetry_session();
    EXPECT_THAT(names_in(sessions), IsEmpty());
    EXPECT_THAT(queued_outcomes(), ElementsAre("app.startup succeeded", "app.shutdown succeeded"));
}

TEST_F(Session, OnlyARecentRunWhoseProcessIsSurelyGoneIsReported) {
    tasklist.when("/FI PID eq 1 /NH", {step::prints("\xD0\xC5.exe   1 Console\r\n")})
        .when("eq 2 ", {step::exits(1)})
        .always({step::prints("x.exe 33 Console")});
    put_marker("alive.json", 1);
    put_marker("doubtful.json", 2);
    put_marker("gone.json", 3);
    put_marker("old.json", 3, 2'592'001);
    put_marker("other.JSON", 3);
    put_file(sessions / "damaged.json", "{");
    put_file(panic_file, "{");

    start_telemetry_session();
    end_telemetry_session();
    EXPECT_THAT(names_in(sessions), ElementsAre("alive.json", "damaged.json", "doubtful.json", "other.JSON"));
    EXPECT_EQ(content_of(panic_file), "{");
    const auto events = queued_events();
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[0]["sessionId"], "gone.json");
    EXPECT_EQ(events[0]["appVersion"], "0.0.1");
    EXPECT_EQ(events[0]["fatal"], Json(false));
}

TEST_F(Session, EveryKindOfFatalErrorLeavesItsEvent) {
    const std::pair<std::string, int> parts[] = {
        {"task", 0},      {"throw", 101}, {"terminate", 101}, {"abort", 101}, {"fault", exit_code_of_fault},
        {"overflow", 101}};
    for (const auto& [part, exit_code] : parts) {
        if (on_windows && part == "overflow")
            continue; // Wine runs out of stack while it dispatches the exception.
        SCOPED_TRACE(part);
        must(platform::remove_tree(local_app_data / "ZARV"));
        const auto before = unix_seconds();
        EXPECT_EQ(must(start_peer(part).wait_for(60s)), exit_code);

        const auto event = must(parse_json<TelemetryEvent>(content_of(panic_file)));
        EXPECT_EQ(event.error_message, "Native runtime panic");
        EXPECT_EQ(event.fatal, true);
        EXPECT_GE(event.occurred_at, before);
        EXPECT_THAT(content_of(panic_file), Not(HasSubstr("hunter2")));
    }
    set_variable("LOCALAPPDATA", std::nullopt);
    EXPECT_EQ(must(start_peer("fault").wait_for(60s)), exit_code_of_fault);
}

TEST_F(Session, ACrashIsQueuedByTheNextStartThatCanWrite) {
    EXPECT_EQ(must(start_peer("session").wait_for(60s)), exit_code_of_fault);
    const auto lock = telemetry_folder() / "outbox.lock";
    must(platform::remove_file(lock));
    must(platform::create_folder(lock));
    start_telemetry_session();
    EXPECT_TRUE(platform::is_file(panic_file));

    must(platform::remove_tree(lock));
    start_telemetry_session();
    EXPECT_THAT(queued_outcomes(), ElementsAre("app.startup succeeded", "native.panic failed native_panic",
                                               "app.unclean_session failed unclean_session", "app.startup succeeded"));
    EXPECT_EQ(queued_events().at(1)["sessionId"], queued_events().at(2)["sessionId"]);
    EXPECT_FALSE(platform::is_file(panic_file));
}

} // namespace
} // namespace helmwise::test
