#pragma once

#include "base/time.h"

#include <functional>

namespace helmwise {

/// Runs blocking work on a pool that grows, so that no task ever waits for another. The program does not wait for
/// tasks at exit: they must not touch what exit destroys. An exception that escapes one is reported as a fatal
/// error, and the process goes on.
void spawn_task(std::move_only_function<void()> task);

/// Whether every task has ended within the limit.
bool wait_for_tasks(Duration limit);

} // namespace helmwise
