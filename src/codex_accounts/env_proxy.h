#pragma once

#include <optional>
#include <string>
#include <string_view>

// The proxy in Codex's ".env", a file of NAME=value lines.
namespace helmwise {

/// Whether the line assigns to HTTPS_PROXY, ALL_PROXY or HTTP_PROXY, in any ASCII case, even an empty value.
bool sets_proxy_variable(std::string_view line);

/// The first such value that is not empty, without its quotes and not checked to be an address.
/// Nothing, too, when the file cannot be read as text.
std::optional<std::string> read_codex_env_proxy();

} // namespace helmwise
