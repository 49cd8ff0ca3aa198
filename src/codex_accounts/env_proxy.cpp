#include "codex_accounts/env_proxy.h"

#include "base/text.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "storage/user_folders.h"

namespace helmwise {
namespace {

/// Lower is stronger: by the scheme that the variable serves, then upper case before any other, where names of other
/// cases are other variables. Where they are one, the last line of any case sets it.
std::size_t rank_of(std::string_view variable) {
    const auto lower = to_ascii_lower(variable);
    const std::size_t kind = lower == "https_proxy" ? 0 : lower == "all_proxy" ? 1 : 2;
    const bool is_upper = is_one_of(variable, {"HTTPS_PROXY", "ALL_PROXY", "HTTP_PROXY"});
    return 2 * kind + (is_upper || platform::environment_names_ignore_case() ? 0 : 1);
}

/// The strongest line whose variable ranks `weakest` or stronger.
std::optional<CodexEnvProxy> find_proxy(std::string_view text, std::size_t weakest) {
    std::optional<CodexEnvProxy> found;
    const auto lines = split_lines(without_bom(text));
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const auto variable = proxy_variable_of(lines[at]);
        if (!variable || rank_of(*variable) > weakest)
            continue;
        constexpr std::string_view quotes = "\"'";
        const auto value = strip_end(strip_start(trim(split_once(lines[at], "=")->second), quotes), quotes);
        // Codex takes its proxy from a file with other lines that are not UTF-8, such as a comment in GBK, but no
        // value that is not.
        if (!value.empty() && is_valid_utf8(value) && (!found || rank_of(*variable) <= rank_of(found->variable)))
            found = CodexEnvProxy{at, std::string(*variable), std::string(value)};
    }
    return found;
}

} // namespace

std::optional<std::string_view> proxy_variable_of(std::string_view line) {
    const auto assignment = split_once(line, "=");
    if (!assignment)
        return std::nullopt;
    auto name = trim(assignment->first);
    if (const auto exported = split_once(name, " "); exported && exported->first == "export")
        name = trim(exported->second);
    if (!is_one_of(to_ascii_lower(name), {"https_proxy", "all_proxy", "http_proxy"}))
        return std::nullopt;
    return name;
}

std::optional<CodexEnvProxy> find_codex_env_proxy(std::string_view text) {
    return find_proxy(text, rank_of("all_proxy"));
}

std::optional<std::string> read_codex_env_proxy() {
    const auto path = codex_env_path();
    const auto text = path ? platform::read_file(*path).value_or("") : "";
    const auto found = find_proxy(text, rank_of("http_proxy"));
    return found ? std::optional(found->value) : std::nullopt;
}

} // namespace helmwise
