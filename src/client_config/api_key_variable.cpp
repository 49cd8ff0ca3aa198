/*
 * Keeps Codex's key in a Windows user environment variable, opened afresh for each call, and says
 * which step failed.
 */
#include "client_config/api_key_variable.h"

#include "platform/environment.h"

namespace helmwise {
namespace {

Result<platform::UserEnvironment> open_user_environment() {
    return explain(platform::UserEnvironment::open(), "打开 Windows 用户环境失败：{}");
}

} // namespace

Result<std::optional<std::string>> read_api_key_env() {
    return explain(TRY(open_user_environment()).get(api_key_variable), "读取 Codex 凭证失败：{}");
}

Result<> write_api_key_env(const std::optional<std::string>& key) {
    auto variables = TRY(open_user_environment());
    // An empty string still counts as a key here and is written, not removed.
    if (key)
        return explain(variables.set(api_key_variable, *key), "保存 Codex 凭证失败：{}");
    return explain(variables.remove(api_key_variable), "恢复 Codex 凭证失败：{}");
}

} // namespace helmwise
