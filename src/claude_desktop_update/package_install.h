#pragma once

#include "base/path.h"
#include "base/result.h"
#include "base/time.h"

#include <optional>
#include <string>

namespace helmwise {

/// Has Windows install the package: with the user's own rights and, failing that, after one prompt for more. Then
/// waits until Windows reports exactly the expected version, if there is one. Not for two threads at once.
Result<> install_claude_desktop_package(const Path& package, const std::optional<std::string>& expected_version,
                                        Duration version_limit = 60s);

} // namespace helmwise
