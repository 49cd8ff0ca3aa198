#pragma once

#include "codex_accounts/account_store.h"

namespace helmwise {

struct CodexAccountRefreshResult {
    CodexAccountSummary account;
    /// Whether the answer carried a refresh token, be it the old one again.
    bool rotated_refresh_token = false;

    void describe(Fields& fields) {
        fields.required("account", account);
        fields.required("rotatedRefreshToken", rotated_refresh_token);
    }
};

/// Renews the tokens of a stored account. The one in auth.json is refused: Codex renews that by itself.
Result<CodexAccountRefreshResult> refresh_codex_account(std::string account_id);

} // namespace helmwise
