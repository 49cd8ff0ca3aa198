#pragma once

#include <string_view>

namespace helmwise {

/// In the telemetry folder: the event of the last fatal error, until the next start queues it.
inline constexpr std::string_view panic_event_name = "panic-event.json";

/// From now on a fatal error of any thread writes that file, with nothing of the error's own text or place.
/// After an exception that escaped a task the process goes on; std::terminate and faults end it with code 101,
/// but for a fault on Windows, which the system reports and ends. Call it once, on the main thread.
void install_fatal_error_hook();

} // namespace helmwise
