#pragma once

#include "base/client_kind.h"
#include "base/result.h"
#include "base/time.h"

// These block until the client runs or has failed to.
namespace helmwise {

/// A client that fails within this time has not been started.
inline constexpr Duration launch_watch = 1200ms;

/// Only a running Codex is stopped first, because it reads its key at start. A failure is logged.
Result<> launch_client(ClientKind kind);
/// Stops the running client first.
Result<> restart_client(ClientKind kind, Duration watch = launch_watch);

/// Shows "installation" or "configuration" in Explorer.
Result<> open_client_location(ClientKind kind, const std::string& location);

} // namespace helmwise
