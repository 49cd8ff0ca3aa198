#pragma once

#include "base/path.h"
#include "base/result.h"
#include "base/time.h"

namespace helmwise {

enum class LaunchForm { ordinary, no_sandbox };

/// Proves that the managed copy around this launcher starts and shows its window, and leaves it running. When its
/// log points to the sandbox, it gets a second try without one. The limit is for each try.
Result<LaunchForm> check_managed_codex_launch(const Path& launcher, Duration limit);

} // namespace helmwise
