#pragma once

#include "base/client_kind.h"
#include "base/path.h"
#include "base/result.h"

// Each call reads the environment afresh and touches nothing on disk.
namespace helmwise {

Result<Path> user_home_dir();
Result<Path> local_app_data_dir();

inline constexpr std::string_view own_folder_name = "ZARV Divudud";
/// The program's own folder below the local application data.
Result<Path> own_data_dir();
/// Where a client's files are copied before we change them. Nothing in it is ever replaced or removed.
Result<Path> client_backup_dir(ClientKind kind);
/// A name in that folder that no copy has yet.
Result<Path> new_backup_path(ClientKind kind, const Path& file);

/// Codex's own folder: CODEX_HOME where it is set and not empty, else ".codex" in the home folder.
Result<Path> codex_home_dir();
Result<Path> codex_env_path();
Result<Path> codex_auth_path();
Result<Path> codex_config_path();

/// Claude Code's own folder: CLAUDE_CONFIG_DIR where it is set and not empty, else ".claude" in the home folder.
Result<Path> claude_code_config_dir();

} // namespace helmwise
