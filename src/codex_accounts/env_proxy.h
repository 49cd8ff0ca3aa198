#pragma once

#include <optional>
#include <string>
#include <string_view>

// The proxy in Codex's ".env", a file of NAME=value lines that Codex loads into its environment, "export" before the
// name or not. A line that begins with "#" is a comment.
namespace helmwise {

/// The name as written, where the line assigns to HTTPS_PROXY, ALL_PROXY or HTTP_PROXY in any ASCII case, even an
/// empty value.
std::optional<std::string_view> proxy_variable_of(std::string_view line);

struct CodexEnvProxy {
    /// Counts the lines of the file from 0, after any byte-order mark.
    std::size_t line;
    std::string variable;
    /// Without its quotes, UTF-8, and not checked to be an address.
    std::string value;
};

/// The proxy that Codex sends its requests through, which are all HTTPS: of the lines with a value, the last
/// HTTPS_PROXY, https_proxy, ALL_PROXY or all_proxy, in this order. A name of mixed case counts after the upper case
/// one, but on Windows, where names ignore case, as the same. Codex passes HTTP_PROXY over, and hands it only to the
/// commands that it runs.
std::optional<CodexEnvProxy> find_codex_env_proxy(std::string_view text);

/// The proxy of the token client: Codex's, or else the last HTTP_PROXY, then http_proxy, with a value.
std::optional<std::string> read_codex_env_proxy();

} // namespace helmwise
