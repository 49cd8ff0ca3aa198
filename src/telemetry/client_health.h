#pragma once

#include "telemetry/event.h"

namespace helmwise {

/// How one of the page's operations went, in the page's words.
struct ClientEventInput {
    std::string stage;
    std::string outcome;
    std::string operation;
    std::optional<std::string> error_code;
    std::optional<std::string> error_message;
    std::optional<std::uint64_t> elapsed_ms;
    std::optional<bool> fatal;

    void describe(Fields& fields) {
        fields.refuse_unknown_keys();
        fields.required("stage", stage);
        fields.required("outcome", outcome);
        fields.required("operation", operation);
        fields.optional("errorCode", error_code);
        fields.optional("errorMessage", error_message);
        fields.optional("elapsedMs", elapsed_ms);
        fields.optional("fatal", fatal);
    }
};

/// Every text of the event comes from a fixed list, none from the page.
Result<TelemetryEvent> build_client_health_event(const ClientEventInput& input);

Result<> record_client_event(const ClientEventInput& input);

} // namespace helmwise
