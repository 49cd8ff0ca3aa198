/*
 * Drives the real program on a Linux desktop through simulated mouse input and checks its window,
 * its requests, its child processes and the events it queues. The fixture first brings up a window
 * manager; a test then sets up replies and files, starts the program and waits for the page's
 * first request as a sign that the page is running. Mouse positions are absolute screen
 * coordinates, so they depend on the window's place and size at that moment. Changes show up with
 * a delay, so most checks poll until a deadline.
 */
#include "app/installed_program.h"
#include "base/text.h"
#include "platform/single_instance.h"
#include "process/runner.h"
#include "settings/settings.h"

namespace helmwise::test {
namespace {

/// The program in a real window, on a desktop of 1280 by 900 with a window manager.
class Window : public Program {
public:
    explicit Window(std::string_view built_as = "twin") : Program(built_as) {
        // The page asks for the clients' latest versions too, which is not what the server is here for.
        for (const auto* name : {"TEST_CODEX_DISTRIBUTION_ORIGIN", "TEST_INSTALLER_MIRROR_ORIGIN", "TEST_NPM_REGISTRY"})
            set_variable(name, "http://127.0.0.1:1");

        // The window manager runs the touch command once it has started, so the file shows that
        // windows will be placed and activated from then on.
        const auto ready = root / "desktop is ready";
        manager_.emplace(must(
            platform::Child::start({"/usr/bin/openbox", {"--startup", fmt::format(R"(/usr/bin/touch "{}")", ready)}})));
        EXPECT_TRUE(wait_until([&] { return platform::path_exists(ready); }, patience, 20ms));
    }
    // The manager does not end by itself, and one left running would meet the next test's manager
    // on the same display.
    ~Window() override { manager_->kill(); }

    static std::string xdotool(std::string_view line) {
        const auto words = split(line, " ");
        return must(run_process_with_timeout({"/usr/bin/xdotool", {words.begin(), words.end()}}, patience))
            .standard_output;
    }

    // The tool prints one value a line; joining the lines with spaces lets the caller give
    // position and size as a single text. It polls because the window manager applies moves and
    // resizes some time after the input.
    static bool has_geometry(std::string_view expected) {
        const auto matches = [&] {
            return replace_all(xdotool("getactivewindow getwindowgeometry --shell"), "\n", " ").contains(expected);
        };
        return wait_until(matches, 20s, 50ms);
    }

    // The pause after the press gives the program time to begin the move or resize before the
    // pointer leaves, and the one before the release lets the window catch up.
    static void drag(std::string_view from, std::string_view to) {
        xdotool(fmt::format("mousemove {} mousedown 1 sleep 1 mousemove {} sleep 0.3 mouseup 1", from, to));
    }

    /// The page asks for the feed a while after it has come up.
    void open(Reply feed) {
        // The reply has to be in place before the start, as the page asks for it unprompted.
        server.expect("GET app.zarv.example/updates/latest.json", std::move(feed));
        start();
        ASSERT_TRUE(wait_until([&] { return !server.requests().empty(); }, patience, 50ms));
    }

    Server server;

private:
    std::optional<platform::Child> manager_;
};

TEST_F(Window, ThePagesTitleBarMovesResizesAndClosesIt) {
    open({.status = 204});
    EXPECT_EQ(xdotool("getactivewindow getwindowname"), "澄屿Ai-Helmwise\n");
    // The window opens centred: (1280 - 860) / 2 = 210 and (900 - 620) / 2 = 140.
    ASSERT_TRUE(has_geometry("X=210 Y=140 WIDTH=860 HEIGHT=620"));

    // The pointer moves by -110 and -40, which takes the corner from 210, 140 to 100, 100.
    drag("510 158", "400 118");
    ASSERT_TRUE(has_geometry("X=100 Y=100 WIDTH=860 HEIGHT=620"));
    // The grip lies just inside the bottom right corner at 960, 720. Pulling it to 200, 200 asks
    // for far less than the window allows, so the result shows the smallest size, 720 by 480.
    drag("958 718", "200 200");
    ASSERT_TRUE(has_geometry("X=100 Y=100 WIDTH=720 HEIGHT=480"));

    // The buttons are 46 wide. From the right: close, maximise, minimise, the other size.
    xdotool("mousemove 659 118 click 1");
    ASSERT_TRUE(has_geometry("X=100 Y=100 WIDTH=480 HEIGHT=240"));
    // The window now ends at 100 + 480 = 580, so the fourth button from the right spans 396 to
    // 442, with its middle at 419. At full width the window ends at 960, and 937 is the middle of
    // the close button.
    xdotool("mousemove 419 118 click 1");
    ASSERT_TRUE(has_geometry("X=100 Y=100 WIDTH=860 HEIGHT=620"));
    xdotool("mousemove 937 118 click 1");
    EXPECT_EQ(exit_code(), 0);
    EXPECT_THAT(queued_outcomes(), ElementsAre(run_began, run_ended));
}

TEST_F(Window, TheUserTakesAnOfferedUpdate) {
    const auto installer = Release::installer(tools);
    open({.body = Release().feed()});
    // A click on the banner leads to a second read of the feed and then to the download, so both
    // replies are set up before the first click.
    server.expect("GET /updates/latest.json", {.body = Release().feed()});
    server.expect("GET /setup.exe", {.body = StandIn::program_bytes()});

    // The last button of the banner below the title bar.
    const auto click_install = [&] {
        xdotool("mousemove 1030 194 click 1");
        return server.requests().size() > 1;
    };
    // Clicks again every half second until a second request arrives, since the banner may appear
    // some time after the feed was asked for.
    ASSERT_TRUE(wait_until(click_install, patience, 500ms));
    EXPECT_EQ(exit_code(), 0);
    EXPECT_THAT(installer.wait_for_starts().at(0).arguments, ElementsAre(EndsWith("helmwise-setup.exe")));
    // No end of the run is queued when the program gives way to the installer.
    EXPECT_THAT(queued_outcomes(), ElementsAre(run_began));
}

/// What the user's environment holds once Codex was connected.
TEST_F(Window, TheWebViewsProcessesInheritNoKey) {
    environment.emplace_back("ZARV_API_KEY", "sk-inherited");
    open({.status = 204});
    const auto children_of = [](ProcessId parent) {
        std::vector<ProcessId> children;
        for (const auto& [id, image] : platform::running_processes()) {
            const auto status = platform::read_file(fmt::format("/proc/{}/stat", id)).value_or("");
            // The stat line reads "42 (name) S 7 ...", and the name may itself hold spaces.
            // Splitting behind the closing bracket makes the state field 0 and the parent field 1,
            // here 7. A process that has ended meanwhile gives no fields and is passed over.
            const auto fields = split(split_once(status, ") ").value_or(std::pair("", "")).second, " ");
            if (fields.size() > 1 && fields[1] == std::to_string(parent))
                children.push_back(id);
        }
        return children;
    };
    std::vector<ProcessId> descendants = children_of(id());
    // The list grows while it is walked, which reaches grandchildren and deeper; an index stays
    // valid when the vector reallocates, an iterator would not.
    for (std::size_t i = 0; i < descendants.size(); ++i)
        std::ranges::copy(children_of(descendants[i]), std::back_inserter(descendants));
    // Without this check an empty list would let the loop below pass without testing a process.
    ASSERT_THAT(descendants, Not(IsEmpty()));
    for (const auto descendant : descendants)
        EXPECT_FALSE(platform::read_file(fmt::format("/proc/{}/environ", descendant)).value_or("").contains("ZARV_"))
            << platform::process_image_path(descendant).value_or("");
    // The close button of a window in its opening place: the right edge is 210 + 860 = 1070, less
    // half of 46 gives 1047.
    xdotool("mousemove 1047 158 click 1");
    EXPECT_EQ(exit_code(), 0);
}

TEST_F(Window, ASecondStartBringsTheFirstWindowForwardAndGivesWay) {
    open({.status = 204});
    const auto window = xdotool("getactivewindow");
    // The printed id ends in a line break, which has to go before it can serve as an argument.
    xdotool("windowminimize " + std::string(trim(window)));
    ASSERT_TRUE(wait_until([] { return xdotool("search --onlyvisible --name Helmwise").empty(); }, patience, 50ms));

    auto second = must(platform::Child::start({executable}));
    EXPECT_EQ(must(second.wait_for(patience)), 0);
    EXPECT_TRUE(wait_until([&] { return xdotool("getactivewindow") == window; }, patience, 50ms));
    ASSERT_TRUE(has_geometry("X=210 Y=140 WIDTH=860 HEIGHT=620"));
    xdotool("mousemove 1047 158 click 1");
    EXPECT_EQ(exit_code(), 0);
    EXPECT_THAT(queued_outcomes(), ElementsAre(run_began, run_ended));
}

TEST_F(Window, AStartRemovesWhatAWriteCutShortHasLeft) {
    const auto draft = home / ".workbuddy" / "models.json.zarv-tmp-1-999999999";
    // The draft is written before the start, because it is the start that clears it away.
    put_file(draft, "sk-secret");
    open({.status = 204});
    EXPECT_TRUE(wait_until([&] { return !platform::path_exists(draft); }, patience, 50ms));
    ASSERT_TRUE(has_geometry("X=210 Y=140 WIDTH=860 HEIGHT=620"));
    xdotool("mousemove 1047 158 click 1");
    EXPECT_EQ(exit_code(), 0);
}

/// As a restart's successor does while the program before it ends. One that waits in vain opens no second window.
TEST_F(Window, AStartWaitsForAHolderOfTheGuardThatShowsNoWindow) {
    const auto name = settings::application_identifier();
    // The test process takes the guard under the program's own name and folder, so a started
    // program finds it held but no window to bring forward.
    auto holder = must(platform::InstanceGuard::take(name, local_app_data / name));
    ASSERT_TRUE(holder);
    auto in_vain = must(platform::Child::start({executable}));
    const auto gave_way = must(in_vain.wait_for(patience));
    // A child that outlasts the wait is ended here, so that it cannot take the guard once it is
    // released below.
    if (!gave_way)
        in_vain.kill();
    EXPECT_EQ(gave_way, 0);
    EXPECT_THAT(queued_outcomes(), IsEmpty());

    server.expect("GET app.zarv.example/updates/latest.json", {.status = 204});
    start();
    std::this_thread::sleep_for(1s);
    // Still nothing queued after a second: the session begins only once the guard is won.
    // Releasing it below lets this same process go on.
    EXPECT_THAT(queued_outcomes(), IsEmpty());

    holder.reset();
    ASSERT_TRUE(wait_until([&] { return !server.requests().empty(); }, patience, 50ms));
    ASSERT_TRUE(has_geometry("X=210 Y=140 WIDTH=860 HEIGHT=620"));
    xdotool("mousemove 1047 158 click 1");
    EXPECT_EQ(exit_code(), 0);
}

/// The start looks into the run that left a marker, however long that takes. Meanwhile the window opens, and the
/// page's calls wait.
TEST_F(Window, ThePagesCallsWaitForTheSessionToStart) {
    const auto released = root / "released";
    const auto tasklist = StandIn(tools / "tasklist.exe").always({step::awaits(released)});
    const StandIn powershell(tools / "powershell.exe");
    put_file(
        telemetry_folder() / "sessions" / "1-earlier.json",
        fmt::format(R"({{"sessionId":"earlier","appVersion":"0.0.1","startedAt":{},"processId":1}})", unix_seconds()));
    server.expect("GET app.zarv.example/updates/latest.json", {.status = 204});
    start();
    tasklist.wait_for_starts();
    ASSERT_TRUE(has_geometry("X=210 Y=140 WIDTH=860 HEIGHT=620"));
    std::this_thread::sleep_for(2s);
    // The window is up by now, so two seconds without a start of this tool show that the page's
    // calls are being held back.
    EXPECT_THAT(powershell.starts(), IsEmpty());

    put_file(released, "");
    powershell.wait_for_starts();
    ASSERT_TRUE(wait_until([&] { return !server.requests().empty(); }, patience, 50ms));
    xdotool("mousemove 1047 158 click 1");
    EXPECT_EQ(exit_code(), 0);
    // The earlier run's unclean exit is queued ahead of this run's start.
    EXPECT_THAT(queued_outcomes(), ElementsAre("app.unclean_session failed unclean_session", run_began, run_ended));
}

/// A folder stands where the guard's lock file should be.
TEST_F(Window, AGuardThatCannotBeHadKeepsNobodyFromWorking) {
    const auto name = settings::application_identifier();
    must(platform::create_folders(local_app_data / name / (name + ".lock")));
    open({.status = 204});
    ASSERT_TRUE(has_geometry("X=210 Y=140 WIDTH=860 HEIGHT=620"));
    xdotool("mousemove 1047 158 click 1");
    EXPECT_EQ(exit_code(), 0);
}

// Runs the build whose page does the probing itself and reports what it found through the browser.
struct PryingPage : Window {
    PryingPage() : Window("prying_twin") {}
};

TEST_F(PryingPage, IsHeldToItsPolicyAndItsOriginAcrossARestart) {
    const auto browser = StandIn::browser(tools);
    start();
    EXPECT_EQ(exit_code(), 0);
    // The restarted program is no child of the test, so its end can be seen only from the queue:
    // two events for each run.
    EXPECT_TRUE(wait_until([] { return queued_outcomes().size() == 4; }, patience, 50ms));
    EXPECT_THAT(queued_outcomes(), ElementsAre(run_began, run_ended, run_began, run_ended));

    const auto reports = browser.wait_for_starts(2);
    // The parts are the run's number, the two directives that blocked the page, whether the odd
    // command name came back unharmed, and the inner height of the compact window.
    EXPECT_THAT(reports.at(0).arguments, ElementsAre("https://report.example/1/connect/script/true/240"));
    EXPECT_THAT(reports.at(1).arguments, ElementsAre("https://report.example/2/connect/script/true/240"));
}

} // namespace
} // namespace helmwise::test
