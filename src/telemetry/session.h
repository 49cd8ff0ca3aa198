#pragma once

// A run keeps a marker file from its start to its clean exit, so a marker without its process tells of an unclean one.
// Both functions block, on file locks and child processes; their failures are silent, and neither starts a flush.
namespace helmwise {

/// Queues what earlier runs left behind, a fatal error and unclean exits, and then this run's start.
void start_telemetry_session();
void end_telemetry_session();

} // namespace helmwise
