#include "shell/commands.h"

#include "net/external_url.h"
#include "shell/window_control.h"

namespace helmwise {
namespace {

using Progress = Channel<UpdateProgress>;

Result<> restart(Shell shell) {
    TRY(window_control(shell.window, "close"));
    shell.restart_requested = true;
    return {};
}

Result<> download_and_install(Updater& updater, const Progress& progress) {
    TRY(updater.download(progress));
    return updater.install();
}

} // namespace

void register_shell_commands(CommandTable& table, platform::Window& window) {
    table.sync("window_control", [&](std::string action) { return window_control(window, action); }, "action");
    table.sync("open_external_url", [](std::string url) { return open_external_url(url, "商品链接"); }, "url");
}

void register_built_in_commands(CommandTable& table, Shell shell) {
    table.sync("plugin:app|name", [] { return product_name; });
    table.sync("plugin:app|version", [=] { return shell.context.version; });
    table.sync("plugin:app|identifier", [=] { return shell.context.identifier; });

    table.sync("plugin:window|close", [=] { return window_control(shell.window, "close"); });
    table.sync("plugin:window|minimize", [=] { return window_control(shell.window, "minimize"); });
    table.sync("plugin:window|start_dragging", [=] { return window_control(shell.window, "drag"); });
    table.sync("plugin:window|toggle_maximize", [=] { return window_control(shell.window, "toggle-maximize"); });

    table.sync("plugin:process|restart", [=] { return restart(shell); });

    auto& updater = shell.updater;
    table.async("plugin:updater|check", [&] { return updater.check(); });
    table.async("plugin:updater|download", [&](Progress progress) { return updater.download(progress); }, "onProgress");
    table.async("plugin:updater|install", [&] { return updater.install(); });
    table.async(
        "plugin:updater|download_and_install",
        [&](Progress progress) { return download_and_install(updater, progress); }, "onProgress");
}

} // namespace helmwise
