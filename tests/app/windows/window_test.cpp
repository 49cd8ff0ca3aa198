#include "app/installed_program.h"
#include "base/cleanup.h"
#include "platform/single_instance.h"
#include "platform/windows/win32.h"
#include "settings/settings.h"
#include "storage/atomic_file.h"

namespace helmwise::test {
namespace {

/// The program around stand_in_runtime.cpp.
class Window : public Program {
public:
    // The runtime must lie in place before the start. Waiting for the first bounds means that the
    // window exists when a test goes on to look it up by its title.
    void open() {
        install("stand_in_runtime.dll", program_files / "WebView2Loader.dll");
        start();
        expect_log("bounds 860x620");
    }

    /// Waits for the text, after the last one that was expected.
    void expect_log(std::string_view text) {
        // Lives outside the lambda so that a failure can quote the log as it was last read.
        std::string log;
        // Rereads the whole file at each poll, but searches only behind the last match.
        const auto is_logged = [&] { return (log = content_of(data / "log")).find(text, seen_) != log.npos; };
        if (!wait_until(is_logged, patience, 10ms))
            throw std::runtime_error(fmt::format("no \"{}\" in:\n{}", text, log));
        // Steps past the match, so the same text expected twice must be logged twice. What was
        // logged before a match can no longer be found here; tests look for it in the whole file
        // instead.
        seen_ = log.find(text, seen_) + text.size();
    }

    // The file holds a single order and its disappearance means that it was taken. Writing sooner
    // would replace an order that nobody has read.
    void order(std::string_view line) {
        ASSERT_TRUE(wait_until([&] { return !platform::path_exists(data / "order"); }, patience, 10ms));
        must(write_file_atomic(data / "order", line));
    }

    // Pastes the arguments in as raw JSON. The id is 1 for each call, so answers are told apart
    // only by their order in the log.
    void call(std::string_view command, std::string_view arguments = "{}",
              std::string_view from = "http://helmwise.localhost/index.html") {
        order(fmt::format(R"(post {} {{"id":1,"command":"{}","args":{}}})", from, command, arguments));
    }

    void control(std::string_view action) { call("window_control", fmt::format(R"({{"action":"{}"}})", action)); }

    const Path data = local_app_data / "example.zarv.helmwise";

private:
    // Offset of the first byte behind the last match. It stays valid when the program restarts
    // within a test, since the log then goes on in the same file.
    std::size_t seen_ = 0;
};

TEST_F(Window, ServesThePageAnswersItResizesAndCloses) {
    open();
    // Compares from the first byte of the log, so nothing may come before or between these lines.
    EXPECT_THAT(content_of(data / "log"), StartsWith("started as loader\ndeveloper tools 0\n"
                                                     "filter http://helmwise.localhost/* 0\n"
                                                     "load http://helmwise.localhost/index.html\n"));
    order("get http://helmwise.localhost/index.html");
    expect_log("200 <!doctype html> Content-Type: text/html\nContent-Security-Policy: default-src 'self';");
    call("plugin:app|name");
    expect_log(R"({"id":1,"ok":"澄屿Ai-Helmwise"})");

    const HWND window = FindWindowW(nullptr, L"澄屿Ai-Helmwise");
    // Asks for less than the window allows, so it ends at its least size of 720x480. The position
    // is ignored because of SWP_NOMOVE.
    SetWindowPos(window, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
    expect_log("bounds 720x480");
    control("toggle-maximize");
    expect_log("bounds 1280x900");
    // Compact is smaller than the 720x480 enforced above, so that limit must not hold in this
    // mode.
    control("compact");
    expect_log("bounds 480x240");
    control("minimize");
    expect_log("visible 0");
    // Both this and the drag are answered while the window is minimized, yet neither may restore
    // it. The new size shows only after SC_RESTORE.
    control("regular");
    expect_log(R"("ok":null)");
    control("drag");
    expect_log(R"("ok":null)");
    EXPECT_TRUE(IsIconic(window));
    PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    // One expectation for both lines: the size must be set before the page becomes visible again.
    expect_log("bounds 860x620\nvisible 1");

    control("close");
    // The page gets its answer before the window goes.
    expect_log("{\"id\":1,\"ok\":null}\nclosed");
    EXPECT_EQ(exit_code(), 0);
    EXPECT_THAT(queued_outcomes(), ElementsAre(run_began, run_ended));
}

TEST_F(Window, ASecondStartBringsTheFirstWindowForwardAndGivesWay) {
    open();
    const HWND window = FindWindowW(nullptr, L"澄屿Ai-Helmwise");
    control("minimize");
    expect_log("visible 0");

    // The wait gives an empty optional if the process is still running at the end. That never
    // equals 0, so a hang fails here just as a bad exit code does.
    const auto start_second = [&] {
        EXPECT_EQ(must(must(platform::Child::start({executable})).wait_for(patience)), 0);
    };
    start_second();
    expect_log("visible 1");
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(GetForegroundWindow(), window);

    // The first round began with a minimized window; this one begins with a visible window that
    // has lost the foreground.
    const HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200,
                                       nullptr, nullptr, nullptr, nullptr);
    const Cleanup destroy([&] { DestroyWindow(other); });
    SetForegroundWindow(other);
    // Without this the wait below could succeed at once and prove nothing.
    ASSERT_EQ(GetForegroundWindow(), other);
    start_second();
    // The first window answers the second start on its own thread, which a busy machine may not have run yet.
    EXPECT_TRUE(wait_until([&] { return GetForegroundWindow() == window; }, patience, 10ms));
    control("close");
    expect_log("closed");
    EXPECT_EQ(exit_code(), 0);
    // A second start that merely waited for the first to close would have left these two lines in
    // a row.
    EXPECT_THAT(content_of(data / "log"), Not(HasSubstr("closed\nstarted")));
    EXPECT_THAT(queued_outcomes(), ElementsAre(run_began, run_ended));
}

/// As a restart's successor does while the program before it ends. One that waits in vain opens no second window.
TEST_F(Window, AStartWaitsForAHolderOfTheGuardThatShowsNoWindow) {
    const auto name = settings::application_identifier();
    // The test itself holds the guard, under the name and folder that the program uses, but has no
    // window to bring forward.
    auto holder = must(platform::InstanceGuard::take(name, local_app_data / name));
    ASSERT_TRUE(holder);
    install("stand_in_runtime.dll", program_files / "WebView2Loader.dll");
    auto in_vain = must(platform::Child::start({executable}));
    const auto gave_way = must(in_vain.wait_for(patience));
    // Keeps a process that did not give way from outliving the test.
    if (!gave_way)
        in_vain.kill();
    EXPECT_EQ(gave_way, 0);
    // The runtime writes the log, so without a log no web view was started.
    EXPECT_FALSE(platform::path_exists(data / "log"));

    // Not open(), which would wait for bounds that cannot come while the guard is held.
    start();
    // An absence cannot be waited for, hence a fixed pause. It must stay shorter than the
    // program's own wait for the guard, or the start would give up before the release.
    Sleep(1000);
    EXPECT_FALSE(platform::path_exists(data / "log"));

    holder.reset();
    expect_log("bounds 860x620");
    control("close");
    EXPECT_EQ(exit_code(), 0);
}

TEST_F(Window, AltF4IsLeftToThePageOnlyWhileWorkIsUnderWay) {
    open();
    const HWND window = FindWindowW(nullptr, L"澄屿Ai-Helmwise");
    // Keeps the installation under way until the file "done" appears.
    StandIn(tools / "powershell.exe").always({step::awaits(root / "done")});
    call("install_or_update_claude", R"({"onProgress":5})");
    // The work must have begun before the window is asked to close. The 5 is the number given as
    // onProgress.
    expect_log(R"({"id":5,"progress":)");
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    expect_log(R"({"closing":true})");

    put_file(root / "done", "");
    // The command ends in an error here, which is enough: the work is over.
    expect_log(R"({"id":1,"error":)");
    // Posting fails once the window is gone, which ends the loop. It repeats because a single
    // request might come before the work counts as ended.
    EXPECT_TRUE(wait_until([&] { return !PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }, patience, 200ms));
    EXPECT_EQ(exit_code(), 0);
}

TEST_F(Window, AShutdownOfWindowsIsACleanEnd) {
    open();
    const HWND window = FindWindowW(nullptr, L"澄屿Ai-Helmwise");
    // With FALSE the session goes on, so the program must still answer the call that follows.
    SendMessageW(window, WM_ENDSESSION, FALSE, 0); // Called off.
    call("plugin:app|version");
    expect_log("0.1.205");

    // Windows may end the process as soon as it has answered.
    SendMessageW(window, WM_ENDSESSION, TRUE, 0);
    // SendMessageW returns only when the window has handled the message. Looking before the exit
    // is awaited shows that the end was queued by then.
    ASSERT_THAT(queued_outcomes(), ElementsAre(run_began, run_ended));
    EXPECT_EQ(exit_code(), 0);
}

/// Another program closes the window while the start still looks into the run that left a marker.
TEST_F(Window, OpensBesideTheSessionsStartAndEndsTheSessionAfterIt) {
    const auto released = root / "released";
    // Holds up the look into the earlier run until the file "released" appears.
    const auto tasklist = StandIn(tools / "tasklist.exe").always({step::awaits(released)});
    put_file(
        telemetry_folder() / "sessions" / "1-earlier.json",
        fmt::format(R"({{"sessionId":"earlier","appVersion":"0.0.1","startedAt":{},"processId":1}})", unix_seconds()));
    open();
    // Makes sure that the close falls in the middle of that look.
    tasklist.wait_for_starts();
    PostMessageW(FindWindowW(nullptr, L"澄屿Ai-Helmwise"), WM_CLOSE, 0, 0);
    // The window closes although tasklist is still held up; only the process has to wait for it.
    expect_log("closed");

    put_file(released, "");
    EXPECT_EQ(exit_code(), 0);
    // The earlier run is reported before this one begins, and this one still gets its end although
    // its window closed first.
    EXPECT_THAT(queued_outcomes(), ElementsAre("app.unclean_session failed unclean_session", run_began, run_ended));
}

TEST_F(Window, StaysOnTheScreenWhenItGrowsInACorner) {
    open();
    control("compact");
    expect_log("bounds 480x240");
    const HWND window = FindWindowW(nullptr, L"澄屿Ai-Helmwise");
    // Puts the 480x240 window near the lower right corner of a 1280x900 screen. Growing to 860x620
    // from there would reach at least 1640 across and 1260 down, so it has to move up and left.
    SetWindowPos(window, nullptr, 780, 640, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    control("regular");
    expect_log("bounds 860x620");

    RECT bounds;
    GetWindowRect(window, &bounds);
    EXPECT_EQ(bounds.right, 1280);
    EXPECT_EQ(bounds.bottom, 900);
}

TEST_F(Window, KeepsToItsOriginAndOutlivesTheBrowsersCrashes) {
    open();
    order("navigate http://helmwise.localhost/other");
    order("navigate https://elsewhere.example/");
    expect_log("cancel 1 https://elsewhere.example/");
    // Looks through the whole log, and only after the second navigation was cancelled, so the
    // first has had its turn.
    EXPECT_THAT(content_of(data / "log"), Not(HasSubstr("/other")));
    order("open https://elsewhere.example/");
    expect_log("new window handled 1");
    order("post http://helmwise.localhost/");
    // This host merely begins with the program's own, so comparing prefixes would let the call
    // through.
    call("window_control", R"({"action":"close"})", "http://helmwise.localhost.example/");
    expect_log("Command window_control not allowed by ACL");

    order("crash 1");
    expect_log("reload");
    // The first crash is mended by a reload; this one makes the program start anew.
    order("crash 0");
    expect_log("closed\nstarted as loader");
    expect_log("bounds 860x620");
    call("plugin:app|version");
    expect_log("0.1.205");
}

TEST_F(Window, FindsTheRuntimeThroughTheRegistryAndRestarts) {
    constexpr auto key = LR"(Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})";
    const auto runtime = program_files / "120.0.1.2";
    // No loader is installed, which is why open() is not used. The registry entry has to lead to
    // this library.
    install("stand_in_runtime.dll", runtime / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll");
    // The size is in bytes and includes the terminating null, at two bytes a character.
    RegSetKeyValueW(HKEY_CURRENT_USER, key, L"EBWebView", REG_SZ, runtime.c_str(), (runtime.native().size() + 1) * 2);
    const Cleanup unregister([&] { RegDeleteKeyW(HKEY_CURRENT_USER, key); });

    start();
    expect_log("started as runtime");
    call("plugin:process|restart");
    EXPECT_EQ(exit_code(), 0);
    expect_log("closed\nstarted as runtime");
    call("plugin:app|version");
    expect_log("0.1.205");
    // The last entry is the successor, which is still running and so has no end yet.
    EXPECT_THAT(queued_outcomes(), ElementsAre(run_began, run_ended, run_began));
}

TEST_F(Window, ObeysNoOpenSslConfiguration) {
    Server server;
    server.expect("GET app.zarv.example/updates/latest.json", {.status = 204});
    // It would leave TLS without a single algorithm.
    put_file(root / "openssl.cnf", "openssl_conf = a\n[a]\nalg_section = b\n[b]\ndefault_properties = fips=yes\n");
    // Set before open(), since a process gets its environment when it starts.
    set_variable("OPENSSL_CONF", to_text(root / "openssl.cnf"));
    set_variable("OPENSSL_WIN32_UTF8", "1"); // Or OpenSSL could not find it in the profile in any case.
    open();
    call("plugin:updater|check");
    // The server's 204 becomes null. It can arrive only if the TLS connection worked.
    expect_log(R"({"id":1,"ok":null})");
}

TEST_F(Window, AnUpdateStartsItsInstallerAndEndsTheProgramAtOnce) {
    Server server;
    server.expect("GET app.zarv.example/updates/latest.json", {.body = Release().feed()});
    server.expect("GET /setup.exe", {.body = StandIn::program_bytes()});
    const auto installer = Release::installer(tools);
    // The shell starts the installer with the program's own environment, which Codex's key is not to reach.
    environment.emplace_back("ZARV_API_KEY", "sk-inherited");
    open();

    call("plugin:updater|check");
    expect_log(R"("version":"99.0.0")");
    call("plugin:updater|download_and_install", R"({"onProgress":5})");
    expect_log(R"({"id":5,"progress":{"downloadedBytes":0,)");
    EXPECT_EQ(exit_code(), 0);
    EXPECT_EQ(installer.wait_for_starts().size(), 1u);
    EXPECT_THAT(installer.starts().at(0).variables, IsEmpty());
    // No end of the run is queued, because the program leaves at once for the installer.
    EXPECT_THAT(queued_outcomes(), ElementsAre(run_began));
}

} // namespace
} // namespace helmwise::test
