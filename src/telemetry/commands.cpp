/*
 * Adds record_client_event to the command table as an asynchronous command.
 */
#include "telemetry/commands.h"

#include "telemetry/client_health.h"

namespace helmwise {

void register_telemetry_commands(CommandTable& table) {
    table.async("record_client_event", record_client_event, "event");
}

} // namespace helmwise
