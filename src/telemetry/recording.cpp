/*
 * Queues an event on the calling thread and leaves the sending to a task.
 */
#include "telemetry/recording.h"

#include "ipc/tasks.h"
#include "telemetry/folder.h"
#include "telemetry/outbox.h"
#include "telemetry/upload.h"

namespace helmwise {

void record_telemetry_event(TelemetryEvent event) {
    // A failed append starts no flush, and its error ends here.
    if (const auto folder = telemetry_dir(); folder && append_outbox_event(*folder, std::move(event)))
        spawn_task(flush_outbox);
}

void flush_outbox() {
    if (const auto folder = telemetry_dir())
        drain_outbox(*folder, {});
}

} // namespace helmwise
