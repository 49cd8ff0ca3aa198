#include "client_runtime/commands.h"

#include "base/fatal.h"
#include "claude_portable/location.h"
#include "claude_update/executable.h"
#include "client_config/client_status.h"
#include "client_runtime/launch.h"
#include "client_runtime/stop.h"
#include "client_runtime/uninstall.h"
#include "process/client_processes.h"

namespace helmwise {
namespace {

Result<std::vector<ClientStatus>> detect_clients() {
    return run_guarded("客户端检测任务异常结束：{}", collect_client_statuses);
}

bool is_client_running(ClientKind kind) {
    const bool is_claude = kind == ClientKind::claude || kind == ClientKind::claude_code;
    const auto lock = is_claude ? lock_claude_code_version_query() : std::unique_lock<std::mutex>();
    return is_any_process_running(client_process_names(kind));
}

Result<StopClientResult> stop_client(ClientKind kind) {
    return run_guarded("停止客户端任务失败：{}", [&] { return stop_client_processes(kind); });
}

Result<ClientUninstallResult> uninstall_client(ClientKind kind) {
    return run_guarded("卸载任务异常结束：{}", [&] { return remove_client_installation(kind); });
}

} // namespace

void register_client_runtime_commands(CommandTable& table) {
    const auto restart = [](ClientKind kind) { return restart_client(kind); };
    table.async("detect_clients", detect_clients);
    table.sync("claude_desktop_version", claude_desktop_version);
    table.sync("launch_client", launch_client, "clientId");
    table.sync("restart_client", restart, "clientId");
    table.sync("open_client_location", open_client_location, "clientId", "location");
    table.async("is_client_running", is_client_running, "clientId");
    table.async("stop_client", stop_client, "clientId");
    table.async("uninstall_client", uninstall_client, "clientId");
}

} // namespace helmwise
