#pragma once

#include "base/json.h"
#include "base/path.h"
#include "base/result.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Codex reads more than the user's config.toml: below it the settings of every user of the machine, and above it,
// where Codex still reads them, managed ones. Each top-level key takes its value from the highest file that sets it.
namespace helmwise {

/// How the messages name the user's own config.toml.
inline constexpr std::string_view user_config_name = "Codex 的 config.toml";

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

/// The text of one of Codex's config files, none where it is not there; one that is no UTF-8 Codex cannot read.
Result<std::optional<std::string>> read_codex_config_file(const Path& path);

/// Highest first, the user's own with the settings given, as its config.toml has them or will have them. A file
/// that is not there is left out, and one that cannot be read is refused.
Result<std::vector<CodexConfigLayer>> read_codex_config_layers(std::string_view user_config);

/// The layers as `codex --profile NAME` reads them, for each NAME.config.toml beside config.toml: that file goes
/// above the user's own, and below a managed one.
Result<std::vector<std::vector<CodexConfigLayer>>> with_each_codex_profile(std::span<const CodexConfigLayer> layers);

/// The file from which Codex takes a top-level key; none where no file sets it.
const CodexConfigLayer* layer_setting(std::span<const CodexConfigLayer> layers, std::string_view key);

/// Whether Codex, started with no profile, may select our provider: the files that it reads do, or one of them cannot
/// be read to say otherwise.
bool codex_may_select_our_provider();

} // namespace helmwise
