#pragma once

#include "base/result.h"
#include "base/time.h"
#include "platform/socket.h"

#include <string>

// The little web server on loopback to which the sign-in service sends the browser back.
namespace helmwise {

inline constexpr std::string_view OAUTH_CALLBACK_PATH = "/auth/callback";

/// On the first free one of the two ports that the service redirects to.
Result<platform::Listener> bind_oauth_callback_listener();

/// Serves one connection at a time until one brings the authorization code, a refusal or a request to cancel.
/// The limit is only tested between connections. The port is free again afterwards.
Result<std::string> wait_for_oauth_callback(platform::Listener listener, std::string_view expected_state,
                                            Duration limit = 300s);

} // namespace helmwise
