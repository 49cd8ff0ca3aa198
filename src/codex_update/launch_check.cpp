/*
 * Starts a managed Codex and waits until its window is on screen. The process is polled together
 * with the visible windows, and its output goes to a log beside the launcher. That log supplies
 * the end of the error text and also decides whether a second try with "--no-sandbox" makes sense.
 * A failed try is stopped before its error is returned, so it is out of the way of the next one,
 * while a successful one keeps running.
 */
#include "codex_update/launch_check.h"

#include "base/text.h"
#include "codex_install/launch_command.h"
#include "platform/desktop.h"
#include "process/runner.h"

namespace helmwise {
namespace {

constexpr Duration poll_interval = 100ms;

Path launch_log_path(const Path& launcher) {
    return launcher.parent_path() / "codex-launch.log";
}

/// Empty when it cannot be read.
std::string read_launch_log(const Path& launcher) {
    return decode_utf8_lossy(platform::read_file(launch_log_path(launcher)).value_or(""));
}

// Adds at most the last 1200 characters of the log, and only for a managed launcher with a log
// that is not blank.
std::string attach_launch_log_tail(const Path& launcher, const std::string& message) {
    constexpr std::size_t kept_characters = 1200;
    const auto log = non_blank(read_launch_log(launcher));
    if (!log || !is_managed_codex_executable(launcher))
        return message;
    // Taking the larger count first keeps the unsigned subtraction from wrapping. With 1500
    // characters, 300 are dropped; with 500, the result is 1200 - 1200, so none are. Counting
    // characters and not bytes keeps the cut from splitting a UTF-8 sequence.
    const auto dropped = take_characters(*log, std::max(count_characters(*log), kept_characters) - kept_characters);
    return fmt::format("{}；进程输出：{}（完整日志：{}）", message, log->substr(dropped.size()),
                       launch_log_path(launcher));
}

std::string folded(const Path& path) {
    return to_lower(to_text(path));
}

// Chromium-based programs share this window class, so the owner's program path has to tell them
// apart. An owner whose path cannot be read counts as no match.
bool is_app_window_shown(std::predicate<Path> auto is_wanted_program) {
    return std::ranges::any_of(platform::visible_windows(), [&](const platform::TopLevelWindow& window) {
        return window.class_name == "Chrome_WidgetWin_1" &&
               platform::process_image_path(window.owner).transform(is_wanted_program).value_or(false);
    });
}

// "#32770" is the class of standard Windows dialogs. Only those of the started process itself
// count.
bool is_dialog_shown(ProcessId owner) {
    return std::ranges::any_of(platform::visible_windows(), [&](const platform::TopLevelWindow& window) {
        return window.class_name == "#32770" && window.owner == owner;
    });
}

// The log is a help, not a condition: if it cannot be created, Codex starts without one.
IoResult<platform::Child> start_with_log(const Path& launcher, std::vector<std::string> arguments) {
    auto command = managed_codex_command(launcher, std::move(arguments));
    command.hidden = true;
    give_users_api_key(command); // A Codex that shows its window stays.
    const auto log = platform::File::open(launch_log_path(launcher), platform::File::Mode::create);
    return log ? platform::Child::start(command, &*log, &*log) : platform::Child::start(command);
}

Result<> wait_for_window(platform::Child& child, const Path& launcher, Duration limit) {
    // Joining an empty name leaves a separator at the end of the prefix, so a folder "codex" does
    // not also match "codex-old". Matching by folder accepts a window of another program in this
    // copy, not just the launcher's own.
    const auto is_of_this_copy = [prefix = folded(launcher.parent_path() / "")](const Path& program) {
        return folded(program).starts_with(prefix);
    };
    const auto is_any_codex = [name = folded(launcher.filename())](const Path& program) {
        return folded(program.filename()) == name;
    };

    // Remembers whether a dialog was up at the last poll that found the process alive. A process
    // that showed one and then left with code 0 probably reported a problem, so another Codex's
    // window is not taken as its success.
    bool showed_dialog = false;
    for (const Stopwatch watch; watch.elapsed() < limit; std::this_thread::sleep_for(poll_interval)) {
        // Asked first, because a dialog vanishes with its process.
        const bool shows_dialog = is_dialog_shown(child.id());
        const auto exit_code = TRY(explain(child.wait_for(0ms), "读取 Codex 健康检查失败：{}"));
        if (!exit_code) {
            if (is_app_window_shown(is_of_this_copy))
                return {};
            showed_dialog = shows_dialog;
            continue;
        }
        if (*exit_code != 0)
            return std::unexpected(
                attach_launch_log_tail(launcher, fmt::format("受管 Codex 启动检查失败（退出码 {}）", *exit_code)));
        // A launcher that leaves quietly may have handed over to a Codex that was running already.
        if (!showed_dialog && is_app_window_shown(is_any_codex))
            return {};
        // What it started may still have something to say in the log.
        std::this_thread::sleep_for(limit - watch.elapsed());
    }
    return std::unexpected(attach_launch_log_tail(launcher, "受管 Codex 未在限定时间内出现真实进程和窗口"));
}

// A state that cannot be read counts as still running. The whole tree is tried first, because the
// launcher may have started others; the single process is killed only if that fails.
void stop_if_running(platform::Child& child) {
    const bool has_exited = child.wait_for(0ms).value_or(std::nullopt).has_value();
    if (!has_exited && !kill_process_tree(child))
        child.kill();
}

Result<> run_managed_codex_launch_check(const Path& launcher, std::vector<std::string> arguments, Duration limit) {
    auto child = TRY(explain(start_with_log(launcher, std::move(arguments)), "启动受管 Codex 健康检查失败：{}"));
    const auto shown = wait_for_window(child, launcher, limit);
    if (!shown)
        stop_if_running(child);
    return shown;
}

} // namespace

Result<LaunchForm> check_managed_codex_launch(const Path& launcher, Duration limit) {
    const auto first = run_managed_codex_launch_check(launcher, {}, limit);
    if (first)
        return LaunchForm::ordinary;
    // Read before the second try starts, as that try writes to the same log path. Without one of
    // these texts the first error is final. The log is lowered, so the texts must be lower-case.
    if (!contains_any(to_lower(read_launch_log(launcher)), {"failed to load bundle", "app://-/", "err_failed"}))
        return std::unexpected(first.error());

    // Both errors are kept, the later one first, since the two tries may fail for different
    // reasons.
    if (const auto second = run_managed_codex_launch_check(launcher, {"--no-sandbox"}, limit); !second)
        return fail("{}；按常规参数那次是这样失败的：{}", second.error(), first.error());
    return LaunchForm::no_sandbox;
}

} // namespace helmwise
