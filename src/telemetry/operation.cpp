/*
 * Turns the course of an operation into events. Making a RecordedOperation records "started"; a
 * later call of succeeded or failed reads the watch, has build_operation_event put the outcome
 * together and records that. Destruction records nothing, so the outcome depends on one of these
 * calls, directly or through finish.
 */
#include "telemetry/operation.h"

#include "telemetry/recording.h"
#include "telemetry/redaction.h"

namespace helmwise {

TelemetryEvent build_operation_event(std::string_view stage, std::string_view operation,
                                     std::optional<std::string_view> error, Duration elapsed,
                                     const std::optional<std::string>& error_code,
                                     std::optional<std::string> install_method) {
    // The presence of an error decides the outcome, not its text: an empty error still means
    // "failed".
    auto event = new_telemetry_event(stage, error ? "failed" : "succeeded", error_code, std::move(install_method));
    event.operation = operation;
    // A count of 90,000,000 is recorded as 86,400,000.
    event.elapsed_ms = std::min(static_cast<std::uint64_t>(elapsed.count()), max_elapsed_ms);
    event.error_message = error.transform(redact_text);
    if (stage == "localization")
        event.diagnostic = error.and_then(parse_tool_diagnostic);
    // For step S and category C the code becomes "localization.S.C", whatever code the caller
    // gave. Without a diagnostic, the caller's code and the redacted error text stay.
    if (const auto& diagnostic = event.diagnostic) {
        event.error_code = fmt::format("localization.{}.{}", diagnostic->step, diagnostic->category);
        event.error_message = fmt::format("Localization failure: {}; {}", diagnostic->step, diagnostic->category);
    }
    return event;
}

RecordedOperation::RecordedOperation(std::string stage, std::string operation, Stopwatch watch)
    : stage_(std::move(stage)), operation_(std::move(operation)), watch_(watch) {
    // Recorded before the work begins, so a run that never reaches its outcome still leaves a
    // trace.
    auto event = new_telemetry_event(stage_, "started");
    event.operation = operation_;
    record_telemetry_event(std::move(event));
}

void RecordedOperation::succeeded(std::optional<std::string> install_method,
                                  const std::optional<std::string>& error_code) const {
    // No error is passed, so the outcome stays "succeeded" even when there is an error code.
    record_telemetry_event(
        build_operation_event(stage_, operation_, {}, watch_.elapsed(), error_code, std::move(install_method)));
}

void RecordedOperation::failed(std::string_view error, std::string_view error_code,
                               std::optional<std::string> install_method) const {
    record_telemetry_event(build_operation_event(stage_, operation_, error, watch_.elapsed(), std::string(error_code),
                                                 std::move(install_method)));
}

} // namespace helmwise
