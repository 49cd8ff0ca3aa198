#pragma once

#include "codex_accounts/account_store.h"
#include "ipc/call.h"

namespace helmwise {

struct OAuthLoginProgress {
    std::string authorize_url;

    void describe(Fields& fields) { fields.required("authorizeUrl", authorize_url); }
};

/// Has the user sign in in the browser (authorization code with PKCE, RFC 7636) and stores the account.
/// Codex's own auth.json is not touched.
Result<CodexAccountAddResult> start_codex_oauth_login(const Channel<OAuthLoginProgress>& on_progress);

} // namespace helmwise
