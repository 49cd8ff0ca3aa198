#pragma once

#include "platform/web_window.h"

namespace helmwise {

/// The actions are "drag", "toggle-maximize", "minimize", "close", "compact" and "regular".
Result<> window_control(platform::Window& window, std::string_view action);

} // namespace helmwise
