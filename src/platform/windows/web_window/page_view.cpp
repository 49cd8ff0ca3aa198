#include "platform/windows/web_window/page_view.h"

#include <shlwapi.h>

namespace helmwise::platform {

using namespace webview2;

Result<std::unique_ptr<PageView>> PageView::create(HWND parent, const PageHost& host, std::function<void()> on_lost) {
    std::unique_ptr<PageView> page(new PageView(host));
    // A runtime that is being updated, or whose last browser process is just ending, fails once.
    if (!page->attach(parent))
        TRY(page->attach(parent));
    TRY(page->restrict_browser());
    TRY(page->connect_page(std::move(on_lost)));
    TRY(page->view_->navigate(host.start_url));
    return page;
}

PageView::~PageView() {
    if (controller_)
        std::ignore = controller_->close();
}

Result<> PageView::attach(HWND parent) {
    environment_ = TRY(create_environment(host_.data_folder));
    controller_ = TRY(create_controller(*environment_.Get(), parent));
    view_ = TRY(controller_->view());
    return {};
}

Result<> PageView::restrict_browser() {
    const auto settings = TRY(view_->settings());
    TRY(settings->enable_status_bar(false));
    TRY(settings->enable_developer_tools(false));
    TRY(settings->enable_zoom_control(false));
    TRY(view_->listen<NewWindowRequested>(&NewWindowRequested::mark_handled));
    return view_->listen<NavigationStarting>([this](NavigationStarting& event) {
        return host_.may_navigate(event.uri().value_or("")) ? Result<>() : event.cancel();
    });
}

Result<> PageView::connect_page(std::function<void()> on_lost) {
    TRY(view_->listen<WebMessageReceived>([this](WebMessageReceived& event) -> Result<> {
        const auto source = TRY(event.source());
        host_.receive(source, TRY(event.text()));
        return {};
    }));
    TRY(view_->listen<ProcessFailed>([this, on_lost](ProcessFailed& event) -> Result<> {
        ProcessFailed::Kind kind;
        TRY(event.get_kind(&kind));
        if (kind == ProcessFailed::Kind::browser_exited)
            on_lost();
        return kind == ProcessFailed::Kind::renderer_exited ? view_->reload() : Result<>();
    }));
    TRY(view_->listen<WebResourceRequested>(std::bind_front(&PageView::answer, this)));
    return view_->intercept_requests(fmt::format("{}/*", WebWindow::served_origin));
}

Result<> PageView::answer(WebResourceRequested& event) {
    const auto request = TRY(event.request());
    const auto served = host_.serve(TRY(request->uri()));
    auto headers = fmt::format("Content-Type: {}", served.content_type);
    for (const auto& [name, value] : served.headers)
        headers += fmt::format("\n{}: {}", name, value);

    ComPtr<IStream> body;
    *body.GetAddressOf() =
        SHCreateMemStream(reinterpret_cast<const BYTE*>(served.body.data()), static_cast<UINT>(served.body.size()));
    const auto reason = served.status == 200 ? L"OK" : L"Error";
    return event.set_response(TRY(environment_->create_response(body.Get(), served.status, reason, headers)).Get());
}

} // namespace helmwise::platform
