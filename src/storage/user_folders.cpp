#include "storage/user_folders.h"

#include "platform/environment.h"
#include "storage/atomic_file.h"

namespace helmwise {

Result<Path> user_home_dir() {
    for (const auto* name : {"USERPROFILE", "HOME"})
        if (auto folder = platform::environment_path(name))
            return *folder;
    return fail("没有找到当前用户目录。");
}

Result<Path> local_app_data_dir() {
    if (auto folder = platform::environment_path("LOCALAPPDATA"))
        return *folder;
    if (const auto home = user_home_dir())
        return *home / "AppData/Local";
    return fail("没有找到当前用户的 LocalAppData 目录。");
}

Result<Path> own_data_dir() {
    return TRY(local_app_data_dir()) / own_folder_name;
}

Result<Path> client_backup_dir(ClientKind kind) {
    return TRY(own_data_dir()) / "Backups" / target_id(kind);
}

Result<Path> new_backup_path(ClientKind kind, const Path& file) {
    return sibling_temp_path(TRY(client_backup_dir(kind)), file, "backup");
}

namespace {

/// A client's folder that a variable may move. The client takes it as it stands: "~" unexpanded, and relative to
/// whatever folder it was started in.
Result<Path> client_folder(std::string_view client, std::string_view variable, std::string_view usual) {
    const auto chosen = platform::environment_path(variable);
    if (!chosen || chosen->empty())
        return TRY(user_home_dir()) / usual;
    if (!chosen->is_absolute())
        return fail(
            "环境变量 {}（{}）不是完整路径，{} 会按它各自启动时的当前目录去找，没法确定它用的是哪个文件夹。请把它改成完整路径再试。",
            variable, *chosen, client);
    return *chosen;
}

} // namespace

Result<Path> codex_home_dir() {
    return client_folder("Codex", "CODEX_HOME", ".codex");
}

Result<Path> codex_env_path() {
    return TRY(codex_home_dir()) / ".env";
}

Result<Path> codex_auth_path() {
    return TRY(codex_home_dir()) / "auth.json";
}

Result<Path> codex_config_path() {
    return TRY(codex_home_dir()) / "config.toml";
}

Result<Path> claude_code_config_dir() {
    return client_folder("Claude Code", "CLAUDE_CONFIG_DIR", ".claude");
}

} // namespace helmwise
