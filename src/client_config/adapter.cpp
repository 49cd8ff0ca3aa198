#include "client_config/adapter.h"

#include "client_config/adapters.h"
#include "client_config/connection.h"
#include "platform/files.h"
#include "storage/atomic_file.h"
#include "storage/user_folders.h"

namespace helmwise {
namespace {

Result<Path> config_path_of(ClientKind kind) {
    switch (kind) {
    case ClientKind::codex: return codex_config_path();
    case ClientKind::workbuddy: return TRY(user_home_dir()) / ".workbuddy" / "models.json";
    case ClientKind::claude: return TRY(local_app_data_dir()) / "Claude-3p" / "configLibrary";
    case ClientKind::claude_code: return TRY(claude_code_config_dir()) / "settings.json";
    }
    std::unreachable();
}

} // namespace

Result<> back_up(const Path& backup_path, const std::optional<std::string>& content) {
    return content ? explain(write_file_atomic(backup_path, *content), "备份配置文件失败：{}") : Result<>();
}

bool ClientConfigAdapter::holds_our_settings() const {
    const auto cleared = plan_clear(Reader::background);
    return cleared && cleared->after != cleared->before;
}

ClientLocation ClientConfigAdapter::locate_client() const {
    const auto& candidates = paths_.executable_candidates;
    const auto found = std::ranges::find_if(candidates, platform::path_exists);
    return {paths_.config_path, found == candidates.end() ? std::nullopt : std::optional(*found)};
}

Result<> ClientConfigAdapter::verify_connected(const ServiceDevovurion& connection) const {
    const auto gateway = TRY(read_config_state());
    if (!gateway || gateway_root(gateway->api_base) != gateway_root(connection.api_base) ||
        gateway->model != connection.model || gateway->api_key.value_or(connection.api_key) != connection.api_key)
        return fail("{} 的配置与写入的内容不一致", display_name(kind_));
    return {};
}

Result<RollbackPoint> ClientConfigAdapter::apply_client_change(const ClientChange& change) const {
    const auto lock = lock_path(paths_.config_path);
    if (TRY(read_config()) != change.before)
        return fail("配置文件在预览后被其他程序修改，请重新预览");
    if (change.record)
        TRY(begin_record_change(kind_, *change.record));
    if (change.after != change.before) {
        TRY(back_up(change.backup_path, change.before));
        TRY(write_config(change.after));
    }
    // The file has changed, so the record must not fail the change: knowing both, it still tells ours.
    if (change.record)
        std::ignore = finish_record_change(kind_, *change.record);
    return change;
}

Result<> ClientConfigAdapter::restore_rollback_point(const RollbackPoint& point) const {
    const auto lock = lock_path(paths_.config_path);
    const auto current = TRY(read_config());
    const auto record =
        point.record.transform([](const RecordChange& change) { return RecordChange{change.after, change.before}; });
    if (record)
        TRY(begin_record_change(kind_, *record));
    if (current != point.before) {
        if (current != point.after)
            TRY(back_up(TRY(new_backup_path(kind_, paths_.config_path)), current));
        TRY(write_config(point.before));
    }
    if (record)
        std::ignore = finish_record_change(kind_, *record);
    return {};
}

Result<std::optional<std::string>> ClientConfigAdapter::read_config() const {
    return explain(read_file_if_present(paths_.config_path), "读取配置文件 {} 失败：{}", paths_.config_path);
}

Result<ClientChange> ClientConfigAdapter::plan(const Edit& edit, std::vector<std::string> actions) const {
    auto before = TRY(read_config());
    std::optional after = TRY(naming_the_file(edit(before.value_or(""))));
    if (!before && after->empty())
        after.reset();
    const auto backup_path = TRY(new_backup_path(kind_, paths_.config_path));
    return ClientChange{
        kind_, paths_.config_path, backup_path, std::move(before), std::move(after), std::move(actions)};
}

Result<> ClientConfigAdapter::write_config(const std::optional<std::string>& content) const {
    const auto& path = paths_.config_path;
    return explain(content ? replace_file_atomically(path, *content) : platform::remove_file(path),
                   "写入配置文件 {} 失败：{}", path);
}

Result<ClientPaths> client_paths(ClientKind kind) {
    auto config_path = TRY(config_path_of(kind));
    auto candidates = client_executable_candidates(kind, TRY(local_app_data_dir()));
    return ClientPaths{std::move(config_path), std::move(candidates)};
}

Result<std::unique_ptr<ClientConfigAdapter>> new_client_config_adapter(ClientKind kind) {
    auto paths = TRY(client_paths(kind));
    switch (kind) {
    case ClientKind::codex: return new_codex_adapter(std::move(paths));
    case ClientKind::workbuddy: return new_workbuddy_adapter(std::move(paths));
    case ClientKind::claude: return new_claude_desktop_adapter(std::move(paths));
    case ClientKind::claude_code: return new_claude_code_adapter(std::move(paths));
    }
    std::unreachable();
}

} // namespace helmwise
