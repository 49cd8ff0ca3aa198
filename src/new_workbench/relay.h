#pragma once

#include "base/json.h"
#include "base/time.h"
#include "new_workbench/operations.h"

namespace helmwise {

/// Has the workbench carry out an operation, and keeps the local session and key in step with its answer. Neither the
/// token of a login nor a key just made is handed on. Waits for `ACCOUNT_OPERATION_LOCK`, which the limit leaves out.
Result<Json> relay_workbench_operation(Operation operation, const Json& body, Duration limit = 20s);

} // namespace helmwise
