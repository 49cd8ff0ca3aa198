#pragma once

#include "telemetry/event.h"

// Telemetry never fails the work that it records: every failure in here is silent.
namespace helmwise {

/// Queues the event before it returns, and starts a flush as a task.
void record_telemetry_event(TelemetryEvent event);

/// Sends the queue to the collector, if there is one. Blocks through its requests and the pauses between them.
void flush_outbox();

} // namespace helmwise
