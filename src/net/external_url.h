#pragma once

#include "base/result.h"

#include <string>

// The label says in the user's words what the address is, such as "商品链接".
namespace helmwise {

/// The trimmed address, when it is an http or https one.
Result<std::string> validate_external_url(std::string_view address, std::string_view label);

/// Hands a valid address to the default browser, without waiting for it.
Result<> open_external_url(std::string_view address, std::string_view label);

} // namespace helmwise
