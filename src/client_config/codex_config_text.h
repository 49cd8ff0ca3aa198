#pragma once

#include "base/json.h"
#include "codex_install/launch_command.h"

#include <functional>
#include <string>

// Edits Codex's config.toml as text, because it is the user's file: all that is not ours stays byte for byte.
// Both edits parse the old text and the new one, and fail when either is not TOML.
namespace helmwise {

/// Whether our own record says that we wrote this model. Without a record, none is known to be ours.
using WroteModel = std::function<bool(const Json& model)>;

/// Selects the gateway. Settings of the user's that would clash are kept, as comments. With `keep_key_from_commands`,
/// and where the user's own settings of what Codex hands the commands that it runs leave room, none of them gets the
/// key.
Result<std::string> with_codex_gateway(std::string_view config, std::string_view base_url, std::string_view model,
                                       const WroteModel& wrote = {}, bool keep_key_from_commands = true);

/// The file as it reads without our list of what Codex keeps from its commands, where a table of the user's beside it
/// defines that setting a second time, which Codex refuses; else the file as it is.
std::string without_clashing_exclusion(std::string_view config);

/// Takes our settings out and gives the user's back.
Result<std::string> without_codex_gateway(std::string_view config, const WroteModel& wrote = {});

/// The table, as "a.b", in which Codex reads a provider of ours or a choice of it as that table's own, which it may
/// refuse: where a hand has moved our settings below a table's header. Codex reads them only at the top.
std::optional<std::string> table_holding_our_gateway(const Json& config);

/// A line that makes Codex refuse the whole file, as "第 N 行的 …", with what to do instead: a setting that its older
/// releases took and that it no longer does, such as a profile selected at the top level.
std::optional<std::string> line_that_codex_refuses(std::string_view config);

} // namespace helmwise
