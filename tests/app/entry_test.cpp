/*
 * Checks how the program treats an installer's report on its command line, and what it leaves
 * behind when no window can open. Well-formed reports go through the installed program and are
 * judged by exit code and queued events, while malformed ones are passed to the report function
 * inside the test. The exit codes tell the outcomes apart: 0 for queued, 1 for not storable, 2 for
 * a wrong shape and 101 for a fatal error.
 */
#include "app/installed_program.h"
#include "app/installer_report.h"
#include "base/text.h"
#include "platform/environment.h"

namespace helmwise::test {
namespace {

// The text brings its own leading space, so an empty one yields the flag alone.
std::vector<std::string> report(std::string_view arguments) {
    const auto line = fmt::format("--report-installer-event{}", arguments);
    const auto words = split(line, " ");
    return {words.begin(), words.end()};
}

using Entry = Program;

TEST_F(Entry, TheInstallersReportIsQueuedWithoutASession) {
    start(report(" started --installer-session aZ09-.:_"));
    EXPECT_EQ(exit_code(), 0);
    // An id of 64 characters is the longest accepted; the refused cases below include one of 65.
    start(report(" failed --installer-session " + std::string(64, 'x') + " --installer-error installation_cancelled"));
    EXPECT_EQ(exit_code(), 0);
    EXPECT_THAT(queued_outcomes(), ElementsAre("setup.install started", "setup.install failed installation_cancelled"));
}

TEST_F(Entry, AReportOfAnyOtherShapeIsRefused) {
    const std::string cases[] = {
        "",
        " started --installer-session",
        " started --installer-session ",
        " Started --installer-session id",
        " started --session id",
        " started --installer-session a/b",
        " started --installer-session " + std::string(65, 'x'),
        " failed --installer-session id --installer-error",
        " failed --installer-session id --installer-error installation-failed",
        " failed --installer-session id --error installation_failed",
        " failed --installer-error installation_failed --installer-session id",
        " succeeded --installer-session id --installer-error installation_failed",
    };
    for (const auto& arguments : cases)
        EXPECT_EQ(run_installer_report(report(arguments)), 2) << arguments;
    EXPECT_THAT(names_in(telemetry_folder()), IsEmpty());
}

TEST_F(Entry, AReportThatCannotBeQueuedFails) {
    // A plain file in that place keeps the folder from being created, whatever rights the user
    // has.
    put_file(telemetry_folder(), "a file in the folder's place");
    start(report(" succeeded --installer-session id"));
    EXPECT_EQ(exit_code(), 1);
}

TEST_F(Entry, AWindowThatCannotOpenIsAFatalError) {
    // Linux is left without a display, and Wine has no WebView2.
    set_variable("DISPLAY", on_windows ? platform::environment_text("DISPLAY") : std::nullopt);
    // The flag comes second here, so it is not taken for a report and the program goes on to open
    // its window.
    start({"--other", "--report-installer-event"});
    EXPECT_EQ(exit_code(), 101);
    EXPECT_THAT(content_of(telemetry_folder() / "panic-event.json"), HasSubstr("native.panic"));
}

} // namespace
} // namespace helmwise::test
