/*
 * Decides whether a command sent by a page may run. The table of modules and commands is expanded
 * once, on first use, into a set of full command names. For a built-in command, is_allowed checks
 * the caller and then looks the name up in that set. A command without the "plugin:" prefix skips
 * the set and depends only on whether the caller is local.
 */
#include "shell/grants.h"

#include "base/text.h"
#include "shell/app_config.h"

namespace helmwise {
namespace {

struct Grant {
    std::string_view module;
    /// Separated by spaces.
    std::string_view commands;
};

// The adjacent literals of a row join into one text, so each piece but the last needs its closing
// space. Without it "supports_multiple_windows" and "version" would fuse into one name, and
// neither would be granted. A module may have several rows, as "window" has, because they all
// merge into one set.
constexpr Grant grants[] = {
    {"app", "bundle_type identifier name register_listener remove_listener shell_version supports_multiple_windows "
            "version"},
    {"event", "emit emit_to listen unlisten"},
    {"image", "from_bytes from_path new rgba size"},
    {"menu", "append create_default get insert is_checked is_enabled items new popup prepend remove remove_at "
             "set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu "
             "set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text"},
    {"path", "basename dirname extname is_absolute join normalize resolve resolve_directory"},
    {"process", "restart"},
    {"resources", "close"},
    {"tray", "get_by_id new remove_by_id set_icon set_icon_as_template set_icon_with_as_template set_menu "
             "set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible"},
    {"updater", "check download download_and_install install"},
    {"webview", "get_all_webviews internal_toggle_devtools webview_position webview_size"},
    {"window", "activity_name available_monitors current_monitor cursor_position get_all_windows inner_position "
               "inner_size internal_toggle_maximize is_always_on_top is_closable is_decorated is_enabled is_focused "
               "is_fullscreen is_maximizable is_maximized is_minimizable is_minimized is_resizable is_visible "
               "monitor_from_point outer_position outer_size primary_monitor scale_factor scene_identifier theme "
               "title"},
    {"window", "close minimize start_dragging toggle_maximize"},
};

} // namespace

bool is_in_origin(std::string_view url, std::string_view origin) {
    // The slash keeps an origin ending in "local" from matching a host "localhost". The sizes are
    // compared first, so the index stays inside the URL.
    return url.starts_with(origin) && (url.size() == origin.size() || url[origin.size()] == '/');
}

bool is_built_in_command(std::string_view command) {
    return command.starts_with("plugin:");
}

const std::set<std::string, std::less<>>& granted_commands() {
    static const auto table = [] {
        // The transparent std::less<> lets is_allowed look up a string_view without building a
        // string.
        std::set<std::string, std::less<>> keys;
        for (const auto& [module, commands] : grants)
            for (const auto command : split(commands, " "))
                keys.insert(fmt::format("plugin:{}|{}", module, command));
        return keys;
    }();
    return table;
}

bool is_allowed(std::string_view command, const Caller& caller) {
    if (!is_built_in_command(command))
        return caller.is_local;
    // A local page in another window may still call the program's own commands, but none of these.
    return caller.is_local && caller.window_label == main_window_label && granted_commands().contains(command);
}

} // namespace helmwise
