#pragma once

#include "base/url.h"
#include "platform/environment.h"

#include <optional>
#include <string>

namespace helmwise {

/// The address with its scheme ("http" unless given), or nothing when it names no proxy that we can use.
std::optional<std::string> parse_proxy_address(std::string_view address);

/// The proxy that the environment names for a URL, or else the one of Windows' Internet Settings.
/// Never one for this machine itself.
std::optional<std::string> system_proxy_for(const Url& url);

std::optional<std::string> proxy_from_internet_settings(const platform::InternetProxySettings& settings,
                                                        const Url& url);

} // namespace helmwise
