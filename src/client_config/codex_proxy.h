#pragma once

#include "base/result.h"

#include <optional>
#include <string>

namespace helmwise {

/// Makes this the one proxy in Codex's ".env"; a blank or absent one removes them all. Other lines stay as they are.
Result<> set_codex_proxy(const std::optional<std::string>& proxy);

} // namespace helmwise
