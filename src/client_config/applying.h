#pragma once

#include "client_config/app_state.h"

// The commands that write into the clients. Each happens whole or not at all, and says so when it could not undo.
namespace helmwise {

struct ClientChangeResult {
    ClientKind client_id;
    std::string message;

    void describe(Fields& fields) {
        fields.required("clientId", client_id);
        fields.required("message", message);
    }
};

/// Uses up the stored plan.
Result<std::vector<ClientChangeResult>> apply_changes(AppState& state);

/// Put the file, the user variable and the billing account back as they were before the last apply of this run.
Result<ClientChangeResult> rollback_client(AppState& state, ClientKind client);
Result<std::vector<ClientChangeResult>> rollback_all(AppState& state);

Result<ClientChangeResult> clear_client_config(AppState& state, ClientKind client);
Result<ClientChangeResult> restore_saved_connection(AppState& state, ClientKind client);

/// Returns Codex to its ChatGPT sign-in: the one given, or else the one it has.
Result<ClientChangeResult> apply_official_codex_config(AppState& state, const std::optional<std::string>& account_id);

} // namespace helmwise
