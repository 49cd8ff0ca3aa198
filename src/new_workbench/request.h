#pragma once

#include "net/http.h"
#include "new_workbench/account_files.h"
#include "new_workbench/operations.h"

// One exchange with the workbench API. No file is touched here.
namespace helmwise {

struct WorkbenchError : Failure {
    bool unauthorized = false;
};

/// Follows no redirect, so that neither a password nor an order is ever sent twice or elsewhere.
Result<HttpClient> new_workbench_http_client(Duration limit);

/// Fails on a body that does not fit the operation's path, and without the session that it needs.
Result<HttpRequest> workbench_request_for(const OperationRule& rule, const Json& body,
                                          const std::optional<WorkbenchSession>& session);

/// The service's answer. Every message is our own.
Result<Json, WorkbenchError> send_workbench_request(const HttpClient& client, const OperationRule& rule,
                                                    HttpRequest request);

} // namespace helmwise
