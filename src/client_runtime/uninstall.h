#pragma once

#include "base/client_kind.h"
#include "base/record.h"

namespace helmwise {

struct ClientUninstallResult {
    ClientKind client_id;
    std::vector<std::string> removed;
    std::vector<std::string> notes;

    void describe(Fields& fields) {
        fields.required("clientId", client_id);
        fields.required("removed", removed);
        fields.required("notes", notes);
    }
};

/// Stops the client and removes what we install for it; where there is nothing of ours to remove, it refuses before
/// it stops anything. The user's sign-ins and settings stay. A failure ends it at once: what was removed by then stays
/// removed, and the message names it and what of ours is still there.
Result<ClientUninstallResult> remove_client_installation(ClientKind kind);

} // namespace helmwise
