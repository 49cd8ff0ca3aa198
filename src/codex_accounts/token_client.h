#pragma once

#include "base/result.h"

#include <string>

// The token endpoint of the sign-in service, which both the login and the refresh talk to.
namespace helmwise {

struct TokenRequest {
    /// What the request is for, in the user's words: "登录" or "刷新".
    std::string label;
    std::string content_type;
    std::string body;
    /// The credential in the body. A refusal that quotes it reaches the user without it.
    std::string secret;
};

/// The service's refusal: its message, and whether it says that the refresh token can never be used again.
struct TokenRefusal {
    int status = 0;
    std::string message;
    bool spends_refresh_token = false;
};

/// Posts through the proxy of the environment, or else of Codex's ".env", or else of the system.
/// Gives the body of a successful answer, empty when it could not be read. A refusal goes to `refused`, where given.
Result<std::string> request_tokens(const TokenRequest& request, TokenRefusal* refused = nullptr);

} // namespace helmwise
