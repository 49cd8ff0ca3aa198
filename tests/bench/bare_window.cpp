// The least that a WebKitGTK program can do: it opens a window and ends at its page's first message.
#include <webkit2/webkit2.h>

#include <cstdlib>

int main() {
    gtk_init(nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* view = webkit_web_view_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 860, 620);
    gtk_container_add(GTK_CONTAINER(window), view);

    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view));
    g_signal_connect(content, "script-message-received::program", +[] { std::_Exit(0); }, nullptr);
    webkit_user_content_manager_register_script_message_handler(content, "program");

    gtk_widget_show_all(window);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<script>webkit.messageHandlers.program.postMessage('')</script>",
                              nullptr);
    gtk_main();
}
