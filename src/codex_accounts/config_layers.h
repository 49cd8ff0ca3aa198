#pragma once

#include "base/json.h"
#include "codex_accounts/account_store.h"
#include "codex_install/config_files.h"

#include <span>

namespace helmwise {

/// The line at which a file sets a top-level key, as "第 N 行的 …", or the key and its value where no line says so.
std::string line_setting(const CodexConfigLayer& layer, std::string_view key);

/// Refuses what, in any file that Codex reads, with the user's own settings given, would keep Codex from using a
/// ChatGPT sign-in that auth.json holds: `sign_in` is the one whose workspace counts, if any. Gives those files.
Result<std::vector<CodexConfigLayer>> require_chatgpt_login_allowed(std::string_view user_config,
                                                                    const CodexAccountIdentity* sign_in);

/// Refuses a setting of any file, or a variable that Codex inherits, that sends a ChatGPT login's tokens to a host
/// that is not OpenAI's own: the address of the provider selected, the built-in one or one that asks for the OpenAI
/// login, of the ChatGPT services that Codex calls with any provider, or of the token service.
/// Also with each profile of the user's, which `codex --profile` puts above config.toml.
Result<> require_tokens_kept_with_openai(std::span<const CodexConfigLayer> layers);

} // namespace helmwise
