#pragma once

#include "platform/io_error.h"

#include <string>

namespace helmwise::platform {

/// From the system's cryptographic source.
IoResult<std::string> random_bytes(std::size_t count);

} // namespace helmwise::platform
