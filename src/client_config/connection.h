#pragma once

#include "base/service_profile.h"

namespace helmwise {

/// Refuses what must not be written into a client, and trims the rest. The address comes out without a final "/",
/// and with "/v1" when it had no path. No message quotes the key.
Result<ServiceDevovurion> validate_connection(const ServiceDevovurion& connection);

/// The address without its "/v1", in whatever case, which the Claude clients add by themselves.
std::string gateway_root(std::string_view api_base);

/// For clients that take the first model for the default.
std::vector<std::string> models_with_default_first(const ServiceDevovurion& connection);

} // namespace helmwise
