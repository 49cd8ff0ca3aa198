/*
 * Checks the platform layer against the running system: files, locks, the single-instance guard,
 * processes, windows, user variables, sockets and random bytes. Programs to start are StandIns,
 * which record their arguments and can be told to hang or to open a window. Locks and guards are
 * given up when their object is destroyed, so the scopes and resets in these tests are part of
 * what is tested. Some parts run on one kind of system only, chosen by on_windows or _WIN32.
 */
#include "kit/stand_in.h"
#include "platform/desktop.h"
#include "platform/environment.h"
#include "platform/random.h"
#include "platform/single_instance.h"
#include "platform/socket.h"

#ifdef _WIN32
#include "platform/windows/win32.h"

#include <sddl.h>

#include <future>
#endif

namespace helmwise::test {
namespace {

using namespace platform;
using Platform = Profile;

TEST_F(Platform, WordsErrorsWithTheirCode) {
    const auto missing = read_file(root / "missing");
    // Code 2 means "file not found" on Windows and POSIX systems alike. Reading a directory also
    // fails, but must not look like a missing file.
    EXPECT_THAT(error_of(missing), EndsWith(" (os error 2)"));
    EXPECT_TRUE(missing.error().is_not_found());
    EXPECT_FALSE(read_file(root).error().is_not_found());
}

TEST_F(Platform, HandlesPathsBeyondTheClassicLimit) {
    // Two names of 200 characters take the path past the 260 of classic Windows, while each stays
    // below the usual limit of 255 for a single name.
    const auto deep = root / "deep" / std::string(200, 'a') / std::string(200, 'b') / to_path("文件");
    put_file(deep, "x");
    EXPECT_EQ(content_of(deep), "x");
    must(remove_tree(root / "deep"));
    EXPECT_FALSE(path_exists(root / "deep"));
}

TEST_F(Platform, RemovesALinkAndNotWhatItPointsTo) {
    if (on_windows)
        GTEST_SKIP() << "Wine cannot make links";
    put_file(home / "precious", "x");
    std::filesystem::create_directory_symlink(home, temp / "link");
    must(remove_tree(temp));
    EXPECT_EQ(content_of(home / "precious"), "x");
}

TEST_F(Platform, AFileLockLastsUntilTheFileIsClosed) {
    // Opened separately and before the lock is taken: opening is allowed at any time, only locking
    // competes. The holder never unlocks, so the end of its scope has to do it.
    auto rival = must(File::open(root / "lock", File::Mode::lock));
    {
        auto holder = must(File::open(root / "lock", File::Mode::lock));
        must(holder.lock());
        EXPECT_FALSE(must(rival.try_lock()));
    }
    EXPECT_TRUE(must(rival.try_lock()));
}

TEST_F(Platform, AnInstanceGuardHasOneHolderAndAsksOnlyItsWindowForward) {
    auto holder = must(InstanceGuard::take("guard", root));
    ASSERT_TRUE(holder);
    // A guard that is taken gives an empty result and not an error. Its holder has not announced a
    // window yet, so there is none to bring forward.
    EXPECT_FALSE(must(InstanceGuard::take("guard", root)));
    EXPECT_FALSE(present_window_of_holder("guard", root));

    if (!on_windows) {
        // What a holder that ended left behind, while the next has yet to clear it.
        StandIn other(tools / "other.exe");
        other.always({step::hangs()});
        auto stranger = must(Child::start({other.path()}));
        // Names a process that runs but does not hold the guard. It must not be sent the request,
        // and that it is still running after 200 ms shows that nothing ended it.
        must(write_file(root / "guard.lock", std::to_string(stranger.id())));
        EXPECT_FALSE(present_window_of_holder("guard", root));
        EXPECT_EQ(must(stranger.wait_for(200ms)), std::nullopt);

        // This process has no window to answer with, but survives the request.
        must(holder->announce_window());
        EXPECT_TRUE(present_window_of_holder("guard", root));
    }
    holder.reset();
    EXPECT_TRUE(must(InstanceGuard::take("guard", root)));
}

/// Until it has ended, though whoever started it still holds it.
TEST_F(Platform, AProcessExistsWhileItRuns) {
    StandIn other(tools / "other.exe");
    other.always({step::hangs()});
    auto stranger = must(Child::start({other.path()}));
    EXPECT_TRUE(process_exists(current_process_id()));
    EXPECT_TRUE(process_exists(stranger.id()));
    stranger.kill();
    EXPECT_FALSE(process_exists(stranger.id()));
    EXPECT_FALSE(process_exists(999'999'999));
}

#ifdef _WIN32
/// A copy that runs elevated, as one that an installer started does, has a guard that the user's next start cannot
/// open; that start must give way all the same.
TEST_F(Platform, AGuardThatCannotBeOpenedIsHeld) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = 0;
    // Fails by design: without a buffer it only reports the size that the second call needs.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string user(size, '\0');
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, user.data(), size, &size));
    CloseHandle(token);
    wchar_t* sid = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid));
    // Has to be the very name that InstanceGuard builds from "elevated" and the user's SID. Under
    // another name the guard would be free and the test would fail.
    const auto name = L"Local\\elevated-" + std::wstring(sid);
    LocalFree(sid);

    PSECURITY_DESCRIPTOR nobody = nullptr;
    // "D:" is an access list without entries, which grants access to nobody, so opening the mutex
    // by name is denied.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:", SDDL_REVISION_1, &nobody, nullptr));
    SECURITY_ATTRIBUTES attributes{.nLength = sizeof attributes, .lpSecurityDescriptor = nobody};
    const HANDLE elevated = CreateMutexW(&attributes, FALSE, name.c_str());
    LocalFree(nobody);
    ASSERT_TRUE(elevated);
    // Being denied counts as held: an empty result, not an error. The handle is closed only
    // afterwards, because the mutex disappears with its last handle.
    EXPECT_EQ(must(InstanceGuard::take("elevated", root)), std::nullopt);
    CloseHandle(elevated);
}

/// A holder whose window is still hidden, starting or closing, has none to bring forward: the next start waits for it.
/// One that has stopped answering must not take the next start down with it.
TEST_F(Platform, OnlyAShownWindowIsAskedForwardAndWithoutWaitingForIt) {
    // Stays set once set, and keeps the holder stuck until the test lets it go.
    const HANDLE answer = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::promise<void> hidden;
    std::promise<void> show;
    std::promise<void> hangs;
    // Messages to a window are handled by the thread that created it. This one never runs a
    // message loop, so its window behaves like that of a program that hangs. The window starts
    // hidden, because its style lacks WS_VISIBLE.
    const std::jthread holder([&] {
        const WNDCLASSW type{.lpfnWndProc = DefWindowProcW, .lpszClassName = main_window_class};
        RegisterClassW(&type);
        const HWND window = CreateWindowExW(0, main_window_class, L"holder", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200,
                                            nullptr, nullptr, nullptr, nullptr);
        hidden.set_value();
        show.get_future().wait();
        ShowWindow(window, SW_MINIMIZE);
        hangs.set_value();
        WaitForSingleObject(answer, INFINITE);
        DestroyWindow(window);
    });
    hidden.get_future().wait();
    EXPECT_FALSE(present_window_of_holder("guard", root));
    show.set_value();
    hangs.get_future().wait();
    // Asked from another thread, so that a call that blocks fails the five-second check instead of
    // hanging the test. The event is set before get, which frees the holder and with it a caller
    // still waiting.
    auto asked = std::async(std::launch::async, [&] { return present_window_of_holder("guard", root); });
    EXPECT_EQ(asked.wait_for(5s), std::future_status::ready);
    SetEvent(answer);
    EXPECT_TRUE(asked.get());
    CloseHandle(answer);
}
#endif

TEST_F(Platform, AChildGetsItsArgumentsAndEnvironmentIntact) {
    const StandIn tool(tools / "tool.exe");
    set_variable("CODEX_CLI_PATH", "inherited");
    // Each is a trap for quoting on a command line: nothing at all, a space, a backslash before
    // the closing quote, backslashes next to quotes, and characters special to cmd with a line
    // break.
    const std::vector<std::string> arguments{"", "a b", R"(C:\a b\)", R"(say "\"hi\\")", "澄&%PATH%\n'"};
    // An empty value removes a variable, so the child must not see CODEX_CLI_PATH although this
    // process has it set.
    auto child =
        must(Child::start({"tool.exe", arguments, {{"ZARV_API_KEY", "密钥"}, {"CODEX_CLI_PATH", std::nullopt}}}));
    EXPECT_EQ(must(child.wait_for(30s)), 0);
    EXPECT_EQ(tool.starts().at(0).arguments, arguments);
    EXPECT_THAT(tool.starts().at(0).variables, ElementsAre("ZARV_API_KEY=密钥"));
}

// The characters &, parentheses, ^ and % are all special to cmd, which would split or alter the
// path if it were passed on without care.
TEST_F(Platform, CmdTakesAnAwkwardFolderNameLiterally) {
    if (!on_windows)
        GTEST_SKIP();
    // Unlike the real one, Wine's cmd expands a line twice, so a whole %NAME% cannot be tried here.
    const StandIn tool(root / "a&b (c) ^d 100%" / "tool.exe");
    auto cmd = must(Child::start({R"(C:\windows\system32\cmd.exe)", {"/c", to_text(tool.path()), "--version"}}));
    EXPECT_EQ(must(cmd.wait_for(30s)), 0);
    EXPECT_THAT(tool.starts().at(0).arguments, ElementsAre("--version"));
}

TEST_F(Platform, ElevatesAndFindsWindows) {
    StandIn tool(tools / "tool.exe");
    tool.always({step::opens_window("TestWindow"), step::hangs()});
    ASSERT_TRUE(start_elevated({tool.path(), {R"(C:\a b\)", "next"}}));
    EXPECT_THAT(tool.wait_for_starts().at(0).arguments, ElementsAre(R"(C:\a b\)", "next"));

    // Matches the owner's program as well as the class, since another program could have a window
    // of the same class. Off Windows this is not checked.
    const auto has_window = [&] {
        return std::ranges::any_of(visible_windows(), [&](const TopLevelWindow& window) {
            return window.class_name == "TestWindow" && process_image_path(window.owner) == tool.path();
        });
    };
    EXPECT_TRUE(!on_windows || wait_until(has_window, 30s, 20ms));
}

TEST_F(Platform, KeepsAUserVariable) {
    // Holds what a shell or the registry might expand or strip: quotes, a backslash, $HOME and
    // %PATH%. It has to come back unchanged.
    const std::string value = R"(密钥 "\$HOME %PATH%)" + std::string(500, 'k');
    must(must(UserEnvironment::open()).set("ZARV_API_KEY", value));
    // Opened anew, so that the value is read from where it was stored and not from the object that
    // set it.
    auto variables = must(UserEnvironment::open());
    EXPECT_EQ(must(variables.get("ZARV_API_KEY")), value);
    must(variables.remove("ZARV_API_KEY"));
    // The second removal finds nothing and must still succeed.
    must(variables.remove("ZARV_API_KEY"));
    EXPECT_EQ(must(variables.get("ZARV_API_KEY")), std::nullopt);
}

TEST_F(Platform, APortHasOneListener) {
    // Port 0 lets the system pick a free one, which a second listener must then be refused.
    // Accepting with no client in sight is an empty result, not an error.
    auto listener = must(Listener::bind(0));
    EXPECT_FALSE(Listener::bind(listener.port()));
    EXPECT_FALSE(must(listener.accept(1ms)));

    // Connecting succeeds although nobody accepts, because the system queues the connection.
    // Nothing is ever sent on it, so the read can only run into its timeout.
    auto client = must(Connection::connect(listener.port()));
    client.set_timeout(20ms);
    char buffer[1];
    EXPECT_EQ(client.read(buffer).error().kind, IoError::Kind::timed_out);
}

TEST_F(Platform, DrawsRandomBytes) {
    // Two honest draws of 16 bytes agree once in 2^128, so equal ones mean that the source is
    // broken.
    EXPECT_NE(must(random_bytes(16)), must(random_bytes(16)));
}

} // namespace
} // namespace helmwise::test
