#pragma once

#include "localization_diagnostic/diagnostic.h"

#include <cstdint>
#include <optional>
#include <string>

namespace helmwise {

/// Telemetry's own; the application's version is a separate value.
inline constexpr std::string_view TELEMETRY_APP_VERSION = "0.1.197";
/// A longer duration is recorded as this one: a day.
inline constexpr std::uint64_t max_elapsed_ms = 86'400'000;

/// Its texts are English and meant for machines.
struct TelemetryEvent {
    std::string id;
    /// Unix seconds.
    std::uint64_t occurred_at = 0;
    std::string app_version;
    std::optional<std::string> codex_version;
    std::string stage;
    std::string outcome;
    std::optional<std::string> error_code;
    std::optional<std::string> install_method;
    std::optional<std::string> os_arch;
    std::optional<std::uint64_t> elapsed_ms;
    std::optional<std::string> path_kind;
    std::optional<std::string> operation;
    std::optional<std::string> error_message;
    std::optional<std::string> session_id;
    std::optional<std::string> source;
    std::optional<bool> fatal;
    std::optional<LocalizationDiagnostic> diagnostic;

    void describe(Fields& fields);
};

/// "started", "succeeded" or "failed".
bool is_event_outcome(std::string_view word);

/// 32 lower-case hexadecimal digits.
std::string new_event_id();
/// Made once, on first use.
const std::string& process_session_id();
/// The usual source, or "probe" on a hosted build runner.
std::string resolve_event_source(std::string_view usual);

/// With the fields that all events share. The stages "install" and "localization" look up the version of Codex,
/// which can take seconds.
TelemetryEvent new_telemetry_event(std::string_view stage, std::string_view outcome,
                                   const std::optional<std::string>& error_code = {},
                                   std::optional<std::string> install_method = {});

} // namespace helmwise
