#pragma once

#include "platform/web_window.h"
#include "shell/page_bundle.h"
#include "shell/updater.h"

namespace helmwise {

inline constexpr std::string_view product_name = "澄屿Ai-Helmwise";
inline constexpr std::string_view main_window_label = "main";

struct SizePreset {
    platform::Size minimum;
    platform::Size size;
};

inline constexpr SizePreset compact_preset{{480, 240}, {480, 240}};
inline constexpr SizePreset regular_preset{{720, 480}, {860, 620}};

/// All that the shell needs to know. It is compiled in: nothing comes from the disk or the environment.
struct AppContext {
    std::string version;
    std::string identifier;
    platform::WindowOptions window;
    /// The origin of the local page.
    std::string page_origin;
    PageBundle page;
    UpdaterOptions updater;
};

/// The page as the build packed it.
std::string_view built_in_page();

/// `served_origin` is where the web view finds the bundle. A failure is a defect of the build.
Result<AppContext> generated_app_config(std::string_view page_bundle, std::string_view served_origin);

} // namespace helmwise
