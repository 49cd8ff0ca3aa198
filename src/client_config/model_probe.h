#pragma once

#include "client_config/app_state.h"

// One small real request in the client's own protocol. It shows that the gateway takes the key and has the model.
namespace helmwise {

struct ConnectionTestResult {
    std::string model;
    std::int64_t elapsed_ms = 0;

    void describe(Fields& fields) {
        fields.required("model", model);
        fields.required("elapsedMs", elapsed_ms);
    }
};

/// With the connection applied in this run.
Result<ConnectionTestResult> test_connection(AppState& state, ClientKind client);
Result<ConnectionTestResult> test_saved_client(ClientKind client);

} // namespace helmwise
