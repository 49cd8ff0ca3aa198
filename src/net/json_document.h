#pragma once

#include "base/json.h"
#include "net/http.h"

namespace helmwise {

/// GETs a document that the caller can do without: it gets no sentence for each way in which that may fail.
Result<Json> fetch_json(std::string url, HttpOptions options);

} // namespace helmwise
