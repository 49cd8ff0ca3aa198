#pragma once

#include "platform/web_window.h"
#include "platform/windows/web_window/webview2.h"

namespace helmwise::platform {

/// A WebView2 that shows a host's page in a parent window. The host's functions and `on_lost`, which says that the
/// browser process has gone and the view with it, run inside the runtime's handlers: they must not pump messages.
class PageView {
public:
    static Result<std::unique_ptr<PageView>> create(HWND parent, const PageHost& host, std::function<void()> on_lost);
    ~PageView();

    webview2::Controller& controller() { return *controller_.Get(); }
    void post_message(std::string_view json) { std::ignore = view_->post_json(json); }

private:
    explicit PageView(const PageHost& host) : host_(host) {}

    Result<> attach(HWND parent);
    Result<> restrict_browser();
    Result<> connect_page(std::function<void()> on_lost);
    Result<> answer(webview2::WebResourceRequested& event);

    PageHost host_;
    webview2::ComPtr<webview2::Environment> environment_;
    webview2::ComPtr<webview2::Controller> controller_;
    webview2::ComPtr<webview2::View> view_;
};

} // namespace helmwise::platform
