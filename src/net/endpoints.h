#pragma once

#include "base/client_kind.h"
#include "base/result.h"

#include <string>

namespace helmwise {

/// One of the two built-in portal origins, never the caller's own text.
Result<std::string> resolve_portal_origin(std::string_view origin);

/// Nothing is checked or escaped here.
std::string customer_account_url(std::string_view origin, std::string_view project_slug, std::string_view action);
std::string gateway_base_url(std::string_view origin, ClientKind client, std::string_view project_slug);

/// Puts the short names in the place of the two default project ids.
std::string replace_default_project_ids(std::string_view text);

} // namespace helmwise
