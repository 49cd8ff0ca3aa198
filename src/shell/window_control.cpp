/*
 * Carries out a window operation chosen by its name. window_control searches a table that pairs
 * names with functions, two of which apply a size preset, and puts failures under one common
 * message.
 */
#include "shell/window_control.h"

#include "shell/app_config.h"

namespace helmwise {
namespace {

using platform::Window;

Result<> apply_preset(Window& window, const SizePreset& preset) {
    // The window leaves the maximised state first, so the preset applies to its normal size. A
    // failing step ends the change, and the steps before it are not undone.
    if (window.is_maximized())
        TRY(window.set_maximized(false));
    // First the minimum, or the old one would hold the size up.
    TRY(window.set_minimum_size(preset.minimum));
    return window.set_size(preset.size);
}

// Lambdas without captures convert to plain function pointers, which lets the table be constexpr.
// Names must match exactly, and the first match wins.
constexpr std::pair<std::string_view, Result<> (*)(Window&)> actions[] = {
    {"drag", [](Window& window) { return window.start_dragging(); }},
    {"toggle-maximize", [](Window& window) { return window.set_maximized(!window.is_maximized()); }},
    {"minimize", [](Window& window) { return window.minimize(); }},
    {"close", [](Window& window) { return window.close(); }},
    {"compact", [](Window& window) { return apply_preset(window, compact_preset); }},
    {"regular", [](Window& window) { return apply_preset(window, regular_preset); }},
};

} // namespace

Result<> window_control(Window& window, std::string_view action) {
    for (const auto& [name, carry_out] : actions)
        if (name == action)
            return explain(carry_out(window), "窗口操作失败：{}");
    return fail("未知的窗口操作：{}", action);
}

} // namespace helmwise
