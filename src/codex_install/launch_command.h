#pragma once

#include "platform/process.h"

namespace helmwise {

/// The provider of config.toml that reads `api_key_variable`.
inline constexpr std::string_view codex_provider_id = "zarv_route";

/// Whether managed metadata lies beside it, valid or not.
bool is_managed_codex_executable(const Path& executable);

/// Runs a managed launcher in its own folder, with its own command-line tool and none of the registered package's.
ProcessCommand managed_codex_command(const Path& executable, std::vector<std::string> arguments);

/// Our own environment may hold a key from before a connection was removed. A program that we start which is, or may
/// start, a Codex that stays gets instead the key that one started from the Start menu would get now, but only while
/// the files that Codex reads may select our provider: Codex passes its environment on to every command that it runs.
void give_users_api_key(ProcessCommand& command);

/// For any Codex. A managed one is started in the form that was recorded for it.
ProcessCommand build_codex_launch_command(const Path& executable, std::vector<std::string> arguments = {});

} // namespace helmwise
