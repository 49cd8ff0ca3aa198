#pragma once

#include "base/time.h"
#include "telemetry/event.h"

namespace helmwise {

/// The outcome of an operation, which failed when there is an error. In the stage "localization" a diagnostic
/// inside the error takes the place of its text and its code.
TelemetryEvent build_operation_event(std::string_view stage, std::string_view operation,
                                     std::optional<std::string_view> error, Duration elapsed,
                                     const std::optional<std::string>& error_code,
                                     std::optional<std::string> install_method);

/// The two events of an install or a localization: "started" when this is made, and then one outcome.
///
///     const RecordedOperation operation("install", "claude.install");
///     return operation.finish(install(progress), classify_claude_install_error);
class RecordedOperation {
public:
    /// Pass the watch of a run that began earlier.
    RecordedOperation(std::string stage, std::string operation, Stopwatch watch = {});

    /// The code is that of a failure which the operation got around.
    void succeeded(std::optional<std::string> install_method = {},
                   const std::optional<std::string>& error_code = {}) const;
    /// The error is the user's message; it is redacted on the way.
    void failed(std::string_view error, std::string_view error_code,
                std::optional<std::string> install_method = {}) const;

    /// Records the outcome and hands it on. `classify` gives the code for an error.
    template <class T>
    Result<T> finish(Result<T> outcome, auto classify) const {
        if (outcome)
            succeeded();
        else
            failed(outcome.error(), classify(outcome.error()));
        return outcome;
    }

private:
    std::string stage_;
    std::string operation_;
    Stopwatch watch_;
};

} // namespace helmwise
