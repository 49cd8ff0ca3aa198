#pragma once

#include "base/client_kind.h"
#include "base/result.h"

#include <string>

namespace helmwise {

/// One of the two built-in portal origins, never the caller's own text.
Result<std::string> resolve_portal_origin(std::string_view origin);

/// Whether the text can name a project, and so stand in a path as it is: lower-case letters, digits and hyphens.
bool is_project_slug(std::string_view text);

/// Nothing is checked or escaped here.
std::string client_marketplace_path(std::string_view project_slug);
std::string customer_account_url(std::string_view origin, std::string_view project_slug, std::string_view action);
std::string gateway_base_url(std::string_view origin, ClientKind client, std::string_view project_slug);
/// Where a key made in the workbench is used.
std::string default_gateway_base_url();

/// Puts the short names in the place of the two default project ids.
std::string replace_default_project_ids(std::string_view text);

} // namespace helmwise
