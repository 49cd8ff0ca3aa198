#pragma once

#include "telemetry/event.h"

namespace helmwise {

/// At most 500 characters of the first line. What looks like a secret, a person, a location or the content of
/// a request gives way to a marker; in doubt the whole text does.
std::string redact_text(std::string_view text);

/// "asar", "package", "portable", "other" or "none".
std::string normalize_path_kind(std::string_view text);

/// The event as it may be stored: every text redacted and cut to its limit.
TelemetryEvent sanitize_event(TelemetryEvent event);

} // namespace helmwise
