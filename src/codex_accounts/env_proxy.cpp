#include "codex_accounts/env_proxy.h"

#include "base/text.h"
#include "platform/files.h"
#include "storage/user_folders.h"

namespace helmwise {

bool sets_proxy_variable(std::string_view line) {
    const auto assignment = split_once(line, "=");
    return assignment && is_one_of(to_ascii_lower(trim(assignment->first)), {"https_proxy", "all_proxy", "http_proxy"});
}

std::optional<std::string> read_codex_env_proxy() {
    const auto path = codex_env_path();
    const auto text = path ? platform::read_file(*path).value_or("") : "";
    if (!is_valid_utf8(text))
        return std::nullopt;
    for (const auto line : split_lines(text)) {
        if (!sets_proxy_variable(line))
            continue;
        constexpr std::string_view quotes = "\"'";
        const auto value = strip_end(strip_start(trim(split_once(line, "=")->second), quotes), quotes);
        if (!value.empty())
            return std::string(value);
    }
    return std::nullopt;
}

} // namespace helmwise
