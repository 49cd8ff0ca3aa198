#pragma once

#include "base/json.h"
#include "codex_accounts/account_store.h"

#include <span>

// Codex reads more than the user's config.toml: below it the settings of every user of the machine, and above it,
// where Codex still reads them, managed ones. Each top-level key takes its value from the highest file that sets it.
namespace helmwise {

struct CodexConfigLayer {
    /// Lowest first.
    enum class Rank { machine, user, managed };

    Rank rank;
    /// As a message names it.
    std::string name;
    /// As it is on disk, where a message finds its lines.
    std::string text;
    Json settings;
    /// Those of its top-level keys that no higher file sets.
    Json in_force;
};

/// Highest first, the user's own with the settings given, as its config.toml has them or will have them. A file
/// that is not there is left out, and one that cannot be read is refused.
Result<std::vector<CodexConfigLayer>> read_codex_config_layers(std::string_view user_config);

/// The file from which Codex takes a top-level key; none where no file sets it.
const CodexConfigLayer* layer_setting(std::span<const CodexConfigLayer> layers, std::string_view key);

/// The line at which a file sets a top-level key, as "第 N 行的 …", or the key and its value where no line says so.
std::string line_setting(const CodexConfigLayer& layer, std::string_view key);

/// Refuses what, in a file of the machine or a managed one, would keep Codex from using a ChatGPT sign-in that
/// auth.json holds, as in config.toml: `sign_in` is the one whose workspace counts, if any.
Result<> require_outer_layers_keep_login(std::span<const CodexConfigLayer> layers, const CodexAccountIdentity* sign_in);

/// Refuses a setting of any file, or a variable that Codex inherits, that sends a ChatGPT login's tokens to a host
/// that is not OpenAI's own: the address of the provider selected, the built-in one or one that asks for the OpenAI
/// login, of the ChatGPT services that Codex calls with any provider, or of the token service.
/// Also with each profile of the user's, which `codex --profile` puts above config.toml.
Result<> require_tokens_kept_with_openai(std::span<const CodexConfigLayer> layers);

} // namespace helmwise
