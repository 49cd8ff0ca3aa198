#pragma once

#include "platform/io_error.h"
#include "telemetry/event.h"

#include <vector>

// The queue of events in a telemetry folder: the last 200 of the past 30 days, oldest first. Each operation is
// exclusive among threads and processes. A damaged file gives way to its backup, or else is moved aside.
namespace helmwise {

/// What is stored is the sanitised event.
IoResult<> append_outbox_event(const Path& folder, TelemetryEvent event);
IoResult<std::vector<TelemetryEvent>> read_outbox_events(const Path& folder);
IoResult<> remove_outbox_events(const Path& folder, const std::vector<std::string>& ids);

} // namespace helmwise
