#pragma once

#include <string>
#include <string_view>

// Windows' install errors are long texts with an HRESULT somewhere in them. These only search such a text.
namespace helmwise {

/// A short word for telemetry.
std::string classify_install_failure(std::string_view text);
/// What the user can do about it.
std::string_view appx_failure_remedy(std::string_view text);
std::string remedy_with_code(std::string_view text);

} // namespace helmwise
