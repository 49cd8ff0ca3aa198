#pragma once

#include "codex_accounts/account_store.h"
#include "codex_install/config_files.h"

namespace helmwise {

struct CodexAccountSwitchResult {
    std::string account_id;
    std::string email;
    /// auth.json had the same tokens, in the official form. Then nothing was written.
    bool already_active = false;
    bool backed_up = false;
    /// auth.json was no JSON object, so nothing of it was carried over.
    bool reset_corrupt = false;

    void describe(Fields& fields) {
        fields.required("accountId", account_id);
        fields.required("email", email);
        fields.required("alreadyActive", already_active);
        fields.required("backedUp", backed_up);
        fields.required("resetCorrupt", reset_corrupt);
    }
};

struct CodexAccountActivation {
    CodexAccountSwitchResult switch_result;
    std::vector<CodexAccountSummary> accounts;
    /// The stored account that took over the tokens found in auth.json.
    std::optional<std::string> captured_account_id;
    /// Where the login that it replaced is kept, when the store could not take it.
    std::optional<Path> kept_copy;

    void describe(Fields& fields) {
        fields.required("switch", switch_result);
        fields.required("accounts", accounts);
        fields.optional("capturedAccountId", captured_account_id, left_out);
        fields.optional("keptCopy", kept_copy, left_out);
    }
};

/// Writes a stored sign-in into Codex's auth.json and reads it back. The login that it replaces updates its own
/// record in the store; a login or API key that the store does not hold is copied into Codex's backup folder.
Result<CodexAccountActivation> activate_codex_account(std::string account_id);

/// Refuses the settings of a file of Codex's, named as `file` for a message, whose "cli_auth_credentials_store" keeps
/// Codex's login where auth.json is not read, or that Codex cannot read at all: a store anything but "file", or a
/// "forced_login_method" that is no word Codex knows. With "auto", Codex keeps a login of its own in the system's
/// credential store, where there is one, and then ignores the file; every Windows has one, and whether it holds a
/// login cannot be seen from here.
Result<> require_login_in_auth_file(const Json& settings, std::string_view file);

/// Refuses settings whose "forced_chatgpt_workspace_id" leaves out the sign-in's workspace, or that Codex cannot
/// read: Codex signs such a login out as it starts.
Result<> require_workspace_allowed(const Json& settings, std::string_view file, const CodexAccountIdentity& sign_in);

} // namespace helmwise
