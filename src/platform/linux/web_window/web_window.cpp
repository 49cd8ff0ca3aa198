#include "platform/web_window.h"

#include "base/cleanup.h"
#include "base/json.h"
#include "platform/linux/posix.h"

#include <glib-unix.h>

#include <webkit2/webkit2.h>

#include <optional>

namespace helmwise::platform {
namespace {

constexpr auto served_scheme = "helmwise";

/// Gives the page a line to the program that has the shape of WebView2's.
constexpr auto transport_script = R"(
    window.transport = Object.assign(new EventTarget(), {
        postMessage: (text) => webkit.messageHandlers.program.postMessage(text),
    });)";

template <class T>
using Object = Owned<T, g_object_unref>;

/// Runs the work on the window's thread: by priority, and within one priority in order.
void run_later(int priority, std::function<void()> work) {
    using Work = decltype(work);
    const auto run = [](void* each) -> gboolean {
        (*static_cast<Work*>(each))();
        return G_SOURCE_REMOVE;
    };
    g_idle_add_full(priority, run, new Work(std::move(work)), [](void* each) { delete static_cast<Work*>(each); });
}

Object<GInputStream> stream_of(std::string_view bytes) {
    const Owned<GBytes, g_bytes_unref> copy(g_bytes_new(bytes.data(), bytes.size()));
    return Object<GInputStream>(g_memory_input_stream_new_from_bytes(copy.get()));
}

/// The edge or corner of an area that a point is close enough to for resizing.
std::optional<GdkWindowEdge> edge_at(double x, double y, Size area) {
    constexpr int reach = 5;
    constexpr std::optional<GdkWindowEdge> edges[3][3] = {
        {GDK_WINDOW_EDGE_NORTH_WEST, GDK_WINDOW_EDGE_NORTH, GDK_WINDOW_EDGE_NORTH_EAST},
        {GDK_WINDOW_EDGE_WEST, std::nullopt, GDK_WINDOW_EDGE_EAST},
        {GDK_WINDOW_EDGE_SOUTH_WEST, GDK_WINDOW_EDGE_SOUTH, GDK_WINDOW_EDGE_SOUTH_EAST},
    };
    const auto third = [](double at, int length) { return (at >= reach) + (at >= length - reach); };
    return edges[third(y, area.height)][third(x, area.width)];
}

class GtkWebWindow final : public WebWindow {
public:
    GtkWebWindow(const WindowOptions& options, PageHost host) : host_(std::move(host)) {
        create_window(options);
        create_view();
        gtk_widget_show_all(GTK_WIDGET(window_));
        gtk_widget_grab_focus(GTK_WIDGET(view_));
        webkit_web_view_load_uri(view_, host_.start_url.c_str());
    }

    Result<> run() override {
        gtk_main();
        return {};
    }

    void post_message(std::string json) override {
        auto script = fmt::format("transport.dispatchEvent(new MessageEvent('message', {{data: JSON.parse({})}}))",
                                  Json(std::move(json)).compact());
        run_later(G_PRIORITY_DEFAULT, [this, script = std::move(script)] {
            if (view_)
                webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr);
        });
    }

    Result<> start_dragging() override {
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
        int x = 0;
        int y = 0;
        GdkModifierType buttons{};
        gdk_window_get_device_position(gdk_get_default_root_window(), pointer, &x, &y, &buttons);
        // After a short click the page's request comes too late, and the window would stick to the pointer.
        if (buttons & GDK_BUTTON1_MASK)
            gtk_window_begin_move_drag(window_, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
        return {};
    }

    bool is_maximized() const override { return gtk_window_is_maximized(window_); }

    Result<> set_maximized(bool maximized) override {
        (maximized ? gtk_window_maximize : gtk_window_unmaximize)(window_);
        return {};
    }

    Result<> minimize() override {
        gtk_window_iconify(window_);
        return {};
    }

    Result<> close() override {
        run_later(G_PRIORITY_DEFAULT_IDLE, [this] {
            if (view_)
                gtk_widget_destroy(GTK_WIDGET(window_));
        });
        return {};
    }

    Result<> set_minimum_size(Size size) override {
        gtk_widget_set_size_request(GTK_WIDGET(window_), size.width, size.height);
        return {};
    }

    Result<> set_size(Size size) override {
        // The window manager restores a window in its own time, and until then ignores sizes.
        if (is_maximized())
            size_once_restored_ = size;
        else
            gtk_window_resize(window_, size.width, size.height);
        return {};
    }

private:
    /// Lets a member function take a signal. Its parameters are the signal's, without the sender.
    template <auto handler>
    void connect(void* sender, const char* signal) {
        [&]<class Answer, class... Arguments>(Answer (GtkWebWindow::*)(Arguments...)) {
            const auto relay = +[](void*, Arguments... arguments, GtkWebWindow* self) -> Answer {
                return (self->*handler)(arguments...);
            };
            g_signal_connect(sender, signal, reinterpret_cast<GCallback>(relay), this);
        }(handler);
    }

    void create_window(const WindowOptions& options) {
        window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        const Object<GdkPixbuf> icon(gdk_pixbuf_new_from_stream(stream_of(options.icon_png).get(), nullptr, nullptr));
        gtk_window_set_icon(window_, icon.get());
        gtk_window_set_title(window_, std::string(options.title).c_str());
        gtk_window_set_decorated(window_, false);
        gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
        gtk_window_set_default_size(window_, options.size.width, options.size.height);
        std::ignore = set_minimum_size(options.minimum_size);
        connect<&GtkWebWindow::on_state_change>(window_, "window-state-event");
        connect<&GtkWebWindow::on_close_request>(window_, "delete-event");
        connect<&GtkWebWindow::on_destroy>(window_, "destroy");
        // What a later start of the program asks for.
        const auto present = [](void* self) -> gboolean {
            if (auto* window = static_cast<GtkWebWindow*>(self); window->view_)
                gtk_window_present(window->window_);
            return G_SOURCE_CONTINUE;
        };
        g_unix_signal_add(present_window_signal, present, this);
    }

    void create_view() {
        const char* folder = host_.data_folder.c_str();
        const Object<WebKitWebsiteDataManager> data(
            webkit_website_data_manager_new("base-data-directory", folder, "base-cache-directory", folder, nullptr));
        const Object<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(data.get()));
        const auto serve = [](WebKitURISchemeRequest* request, void* self) {
            static_cast<GtkWebWindow*>(self)->on_request(request);
        };
        webkit_web_context_register_uri_scheme(context.get(), served_scheme, serve, this, nullptr);
        webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context.get()),
                                                              served_scheme);

        view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context.get()));
        connect<&GtkWebWindow::on_policy_question>(view_, "decide-policy");
        connect<&GtkWebWindow::on_button_press>(view_, "button-press-event");
        connect<&GtkWebWindow::on_page_crash>(view_, "web-process-terminated");
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

        WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
        const Owned<WebKitUserScript, webkit_user_script_unref> script(
            webkit_user_script_new(transport_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
        webkit_user_content_manager_add_script(content, script.get());
        connect<&GtkWebWindow::on_message>(content, "script-message-received::program");
        webkit_user_content_manager_register_script_message_handler(content, "program");
    }

    void on_request(WebKitURISchemeRequest* request) {
        const auto answer = host_.serve(webkit_uri_scheme_request_get_uri(request));
        const std::string content_type(answer.content_type);
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Type", content_type.c_str());
        for (const auto& [name, value] : answer.headers)
            soup_message_headers_append(headers, name.c_str(), value.c_str());

        const Object<WebKitURISchemeResponse> response(
            webkit_uri_scheme_response_new(stream_of(answer.body).get(), std::ssize(answer.body)));
        webkit_uri_scheme_response_set_status(response.get(), answer.status, nullptr);
        webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
        webkit_uri_scheme_response_set_http_headers(response.get(), headers);
        webkit_uri_scheme_request_finish_with_response(request, response.get());
    }

    /// WebKit does not say which frame has posted, but frames are asked about like the page, so all share its origin.
    void on_message(WebKitJavascriptResult* message) {
        JSCValue* value = webkit_javascript_result_get_js_value(message);
        if (const char* url = view_ ? webkit_web_view_get_uri(view_) : nullptr; url && jsc_value_is_string(value))
            host_.receive(url, Owned<char, g_free>(jsc_value_to_string(value)).get());
    }

    gboolean on_policy_question(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
            return false;
        WebKitURIRequest* request = webkit_navigation_action_get_request(
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
        const bool allowed = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
                             host_.may_navigate(webkit_uri_request_get_uri(request));
        (allowed ? webkit_policy_decision_use : webkit_policy_decision_ignore)(decision);
        return true;
    }

    gboolean on_button_press(GdkEventButton* press) {
        Size size;
        gtk_window_get_size(window_, &size.width, &size.height);
        const auto edge = edge_at(press->x, press->y, size);
        if (!edge || press->button != GDK_BUTTON_PRIMARY || is_maximized())
            return false;
        gtk_window_begin_resize_drag(window_, *edge, GDK_BUTTON_PRIMARY, static_cast<int>(press->x_root),
                                     static_cast<int>(press->y_root), press->time);
        return true;
    }

    gboolean on_state_change(GdkEventWindowState* change) {
        if (!(change->new_window_state & GDK_WINDOW_STATE_MAXIMIZED))
            if (const auto size = std::exchange(size_once_restored_, std::nullopt))
                gtk_window_resize(window_, size->width, size->height);
        return false;
    }

    void on_page_crash(WebKitWebProcessTerminationReason) { webkit_web_view_reload(view_); }

    gboolean on_close_request(GdkEvent*) {
        if (host_.may_close())
            return false;
        gtk_window_present(window_); // The page may have a question.
        return true;
    }

    void on_destroy() {
        view_ = nullptr;
        gtk_main_quit();
    }

    PageHost host_;
    GtkWindow* window_ = nullptr;
    /// Null once the window has closed.
    WebKitWebView* view_ = nullptr;
    std::optional<Size> size_once_restored_;
};

} // namespace

const std::string_view WebWindow::served_origin = "helmwise://localhost";

Result<std::unique_ptr<WebWindow>> WebWindow::open(const WindowOptions& options, PageHost host) {
    if (!gtk_init_check(nullptr, nullptr))
        return fail("无法连接到图形桌面。");
    return std::make_unique<GtkWebWindow>(options, std::move(host));
}

} // namespace helmwise::platform
