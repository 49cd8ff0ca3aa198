#include "platform/web_window.h"

#include "platform/windows/web_window/frameless_window.h"
#include "platform/windows/web_window/page_view.h"

#include <deque>
#include <mutex>

namespace helmwise::platform {
namespace {

constexpr UINT work_is_waiting = WM_APP;

class Win32WebWindow final : public FramelessWindow {
public:
    explicit Win32WebWindow(PageHost host) : host_(std::move(host)) {
        // A command may pump messages, which the runtime forbids inside its handlers.
        host_.receive = [this, receive = host_.receive](std::string_view url, std::string_view message) {
            run_later(std::bind_front(receive, std::string(url), std::string(message)));
        };
    }

    Result<> start(const WindowOptions& options) {
        TRY(webview2::check_com(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        TRY(create(options));
        return load_page();
    }

    Result<> run() override {
        for (MSG message; outcome_ && !closing_ && GetMessageW(&message, nullptr, 0, 0) > 0;) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        page_.reset();
        DestroyWindow(handle());
        return outcome_;
    }

    void post_message(std::string json) override {
        run_later([this, json = std::move(json)] {
            if (page_)
                page_->post_message(json);
        });
    }

private:
    using Work = std::function<void()>;

    Result<> load_page() {
        page_.reset();
        page_ = TRY(PageView::create(handle(), host_, [this] { run_later([this] { outcome_ = load_page(); }); }));
        place_top_edge();
        fit_page();
        std::ignore = page_->controller().take_focus();
        return {};
    }

    void fit_page() {
        RECT content;
        if (!IsIconic(handle()) && GetClientRect(handle(), &content))
            std::ignore = page_->controller().set_bounds(content);
        std::ignore = page_->controller().set_visible(!IsIconic(handle()));
    }

    /// A thread's message queue is bounded, so the work waits in ours and one message stands for all of it.
    void run_later(Work work) {
        const std::scoped_lock lock(mutex_);
        if (waiting_.empty())
            PostMessageW(handle(), work_is_waiting, 0, 0);
        waiting_.push_back(std::move(work));
    }

    Work take_work() {
        const std::scoped_lock lock(mutex_);
        if (waiting_.empty())
            return nullptr;
        auto work = std::move(waiting_.front());
        waiting_.pop_front();
        return work;
    }

    /// A command that pumps messages must not find the next one running inside it.
    void do_waiting_work() {
        if (std::exchange(working_, true))
            return;
        while (const auto work = take_work())
            work();
        working_ = false;
    }

    void tell_page(UINT message) {
        switch (message) {
        case WM_SIZE: fit_page(); break;
        case WM_SETFOCUS: std::ignore = page_->controller().take_focus(); break;
        case WM_MOVE:
        case WM_MOVING: std::ignore = page_->controller().notify_parent_moved(); break;
        }
    }

    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam) override {
        if (page_)
            tell_page(message);
        switch (message) {
        case work_is_waiting: do_waiting_work(); return 0;
        case WM_SYSCOMMAND:
            if ((wparam & 0xFFF0) != SC_CLOSE || host_.may_close())
                return FramelessWindow::handle_message(message, wparam, lparam);
            if (IsIconic(handle())) // The page may have a question.
                ShowWindow(handle(), SW_RESTORE);
            return 0;
        case WM_CLOSE:
            // Only `run` closes, when nothing is using the view. The posted message wakes it.
            closing_ = true;
            PostMessageW(handle(), WM_NULL, 0, 0);
            return 0;
        case WM_ENDSESSION:
            if (wparam) // Otherwise it has been called off.
                host_.end_with_system();
            return 0;
        default: return FramelessWindow::handle_message(message, wparam, lparam);
        }
    }

    PageHost host_;
    std::unique_ptr<PageView> page_;
    Result<> outcome_;
    bool closing_ = false;
    bool working_ = false;
    std::mutex mutex_;
    std::deque<Work> waiting_;
};

} // namespace

const std::string_view WebWindow::served_origin = "http://helmwise.localhost";

Result<std::unique_ptr<WebWindow>> WebWindow::open(const WindowOptions& options, PageHost host) {
    auto window = std::make_unique<Win32WebWindow>(std::move(host));
    TRY(window->start(options));
    return window;
}

} // namespace helmwise::platform
