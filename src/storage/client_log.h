#pragma once

#include <string_view>

namespace helmwise {

/// Adds a time-stamped line to the support log of what was done to the clients. Failures are silent.
/// The message is written as it is: keep keys out of it.
void append_client_log(std::string_view message);

} // namespace helmwise
