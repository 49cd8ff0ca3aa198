#pragma once

#include "platform/io_error.h"

#include <functional>

namespace helmwise::platform {

/// Runs the work on a new thread with a stack of that many bytes, and waits for it. The name has at most 15 bytes.
IoResult<> run_on_own_thread(const char* name, std::size_t stack_size, std::function<void()> work);

} // namespace helmwise::platform
