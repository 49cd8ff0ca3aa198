#pragma once

#include "base/path.h"
#include "base/result.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace helmwise::platform {

/// Of a window's content, in logical pixels.
struct Size {
    int width;
    int height;
};

/// What can be done to a window, on its own thread.
class Window {
public:
    virtual ~Window() = default;

    /// The window follows the pointer while the button stays pressed.
    virtual Result<> start_dragging() = 0;
    virtual bool is_maximized() const = 0;
    virtual Result<> set_maximized(bool maximized) = 0;
    virtual Result<> minimize() = 0;
    /// Only asks: the window closes after the running command has answered.
    virtual Result<> close() = 0;
    virtual Result<> set_minimum_size(Size size) = 0;
    virtual Result<> set_size(Size size) = 0;
};

struct WindowOptions {
    std::string_view title;
    std::string_view icon_png;
    Size size;
    Size minimum_size;
};

struct PageResponse {
    int status = 200;
    std::string_view content_type;
    /// Besides the content type.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

/// The program's side of a page. The functions run on the window's thread, and URLs reach them normalised.
struct PageHost {
    std::string start_url;
    /// Where the web view keeps the page's local storage and its caches.
    Path data_folder;
    /// Answers every request to `WebWindow::served_origin`.
    std::function<PageResponse(std::string_view url)> serve;
    std::function<bool(std::string_view url)> may_navigate;
    /// The user has told the desktop to close the window, as with Alt+F4. Not asked for `Window::close`.
    std::function<bool()> may_close;
    /// A text that the document at that URL has posted. Never called before `WebWindow::run`.
    std::function<void(std::string_view url, std::string_view message)> receive;
    /// Windows is shutting down or logging off, and will not wait for `WebWindow::run` to return. Ends the process.
    std::function<void()> end_with_system;
};

/// A resizable window without a frame, filled by a web view that opens no other window. A process has one, on its
/// first thread. It is the library `web_window`, so that only those who show one link the desktop's toolkit.
class WebWindow : public Window {
public:
    static const std::string_view served_origin;

    /// Opens in the middle of the screen and starts to load the page.
    static Result<std::unique_ptr<WebWindow>> open(const WindowOptions& options, PageHost host);

    /// The event loop. It ends when the window has closed; a web view that is lost for good is an error.
    virtual Result<> run() = 0;
    /// From any thread, without blocking. Messages arrive in order; once the window has closed they are dropped.
    virtual void post_message(std::string json) = 0;
};

} // namespace helmwise::platform
