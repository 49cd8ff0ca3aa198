#pragma once

#include "base/client_kind.h"
#include "base/record.h"

namespace helmwise {

struct StopClientResult {
    bool stopped = true;
    /// The image names that still run.
    std::vector<std::string> remaining;

    void describe(Fields& fields) {
        fields.required("stopped", stopped);
        fields.required("remaining", remaining);
    }
};

Result<StopClientResult> stop_client_processes(ClientKind kind);

} // namespace helmwise
