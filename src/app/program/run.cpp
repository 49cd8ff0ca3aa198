#include "app/program/run.h"

#include "app/abandoned_drafts.h"
#include "app/commands.h"
#include "base/fatal.h"
#include "ipc/tasks.h"
#include "platform/process.h"
#include "platform/single_instance.h"
#include "platform/thread.h"
#include "shell/commands.h"
#include "shell/message_router.h"
#include "storage/user_folders.h"
#include "telemetry/fatal_error.h"
#include "telemetry/recording.h"
#include "telemetry/session.h"

#include <cstdio>
#include <cstdlib>
#include <future>

namespace helmwise {
namespace {

using platform::WebWindow;

/// The telemetry session's start may wait for child processes, so it is a task, which runs while the window opens
/// and the page loads. The page's calls wait for it, and so does the session's end.
std::future<void> start_session() {
    std::promise<void> started;
    auto future = started.get_future();
    spawn_task([started = std::move(started)] mutable {
        start_telemetry_session();
        started.set_value();
        flush_outbox();
    });
    return future;
}

/// The window with all that serves its page.
class Application {
public:
    explicit Application(AppContext context)
        : context_(std::move(context)), updater_(context_.updater), session_started_(start_session()) {}

    Result<> open_window(Path data_folder) {
        platform::PageHost host{
            .start_url = context_.page_origin + "/index.html",
            .data_folder = std::move(data_folder),
            .serve = [this](std::string_view url) { return context_.page.serve(url); },
            .may_navigate = std::bind_front(&Application::is_local, this),
            .may_close = std::bind_front(&Application::may_close, this),
            .receive = std::bind_front(&Application::receive, this),
            .end_with_system =
                [this] {
                    end_session();
                    std::_Exit(0);
                },
        };
        window_ = TRY(WebWindow::open(context_.window, std::move(host)));
        register_built_in_commands(commands_, {context_, *window_, updater_, restart_requested_});
        register_commands(commands_, *window_);
        return {};
    }

    Result<> run_event_loop() { return window_->run(); }
    bool restart_requested() const { return restart_requested_; }

    void end_session() {
        session_started_.wait();
        end_telemetry_session();
    }

private:
    bool is_local(std::string_view url) const { return is_in_origin(url, context_.page_origin); }

    /// While work is under way the page decides, and may ask the user. An idle program closes even if its page hangs.
    bool may_close() {
        if (wait_for_tasks(0ms))
            return true;
        window_->post_message(R"({"closing":true})");
        return false;
    }

    void receive(std::string_view url, std::string_view message) {
        session_started_.wait();
        route_message(message, {main_window_label, is_local(url)}, commands_,
                      std::bind_front(&WebWindow::post_message, window_.get()));
    }

    const AppContext context_;
    Updater updater_;
    std::unique_ptr<WebWindow> window_;
    CommandTable commands_;
    bool restart_requested_ = false;
    /// Ready once the start is over, however it went.
    std::future<void> session_started_;
};

template <class T>
T or_fatal(Result<T> result) {
    if (!result)
        end_with_fatal_error(result.error());
    return *std::move(result);
}

Result<AppContext> create_context() {
    Result<AppContext> context;
    const auto context_creation_thread = [&] {
        context = run_guarded("{}", [] { return generated_app_config(built_in_page(), WebWindow::served_origin); });
    };
    TRY(explain(platform::run_on_own_thread("create context", 8 << 20, context_creation_thread),
                "unable to create thread with 8MiB stack: {}"));
    return explain(std::move(context), "the generated context failed during its creation: {}");
}

/// Of the web view, and of the guard that keeps the program to one window.
Result<Path> data_folder_of(const AppContext& context) {
    return TRY(local_app_data_dir()) / to_path(context.identifier);
}

/// Whether this process is to open the window. Another one may show it, be about to, or be ending while its successor
/// starts, which waits for it. A guard that cannot be had at all keeps nobody from working.
bool is_first_window(std::optional<platform::InstanceGuard>& guard, std::string_view name, const Path& folder) {
    constexpr auto patience = 10s;
    for (const Stopwatch watch; watch.elapsed() < patience; std::this_thread::sleep_for(100ms)) {
        auto taken = platform::InstanceGuard::take(name, folder);
        if (!taken)
            return true;
        if (*taken) {
            guard = std::move(*taken);
            return true;
        }
        if (platform::present_window_of_holder(name, folder))
            return false;
    }
    return false;
}

Result<> start_again() {
    const auto program = platform::process_image_path(platform::current_process_id());
    if (!program)
        return fail("没有找到程序文件。");
    TRY(platform::Child::start({*program, platform::command_line_arguments()}));
    return {};
}

} // namespace

void run() {
    install_fatal_error_hook();
    auto context = or_fatal(create_context());
    const auto data_folder = or_fatal(explain(data_folder_of(context), "澄屿Ai-Helmwise启动失败: {}"));
    std::optional<platform::InstanceGuard> guard;
    if (!is_first_window(guard, context.identifier, data_folder))
        std::_Exit(0);
    // Never destroyed: tasks are not waited for, and use it until the process ends.
    auto& application = *new Application(std::move(context));
    or_fatal(explain(application.open_window(data_folder), "澄屿Ai-Helmwise启动失败: {}"));
    if (guard)
        std::ignore = guard->announce_window();
    spawn_task([] { remove_abandoned_drafts(); });

    or_fatal(application.run_event_loop());

    guard.reset(); // The window has gone, and a successor may take over while this process ends.
    application.end_session();
    if (application.restart_requested())
        or_fatal(explain(start_again(), "重新启动失败：{}"));
    std::_Exit(0);
}

void end_with_fatal_error(std::string_view message) {
    run_fatal_error_hook();
    std::fputs(fmt::format("{}\n", message).c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(101);
}

} // namespace helmwise
