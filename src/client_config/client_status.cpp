#include "client_config/client_status.h"

#include "client_config/adapter.h"
#include "client_discovery/start_menu.h"
#include "codex_accounts/auth_file.h"

namespace helmwise {
namespace {

std::string detail_of(const ClientStatus& status) {
    if (status.config_error)
        return "配置文件无法读取";
    if (status.configured)
        return status.installed ? "已连接 ZARV Route" : "已写入配置，尚未安装";
    if (!status.installed)
        return "未安装";
    return status.official_login ? "正在使用官方登录" : "尚未连接";
}

Result<ClientStatus> status_of(ClientKind client) {
    const auto adapter = TRY(new_client_config_adapter(client));
    const auto location = adapter->locate_client();
    ClientStatus status{
        .client_id = client,
        .client_name = std::string(display_name(client)),
        .executable_path = find_start_menu_shortcut(client, location),
        .start_menu_entry = find_start_app_id(client),
        .config_path = location.config_path,
        .notice = adapter->status_notice(),
        .holds_our_settings = adapter->holds_our_settings(),
        .official_login = client == ClientKind::codex && codex_uses_official_login(),
    };
    status.installed = status.executable_path || status.start_menu_entry;

    // One client's broken file must not hide the others.
    if (const auto state = adapter->read_config_state(); !state) {
        status.config_error = state.error();
    } else if (const auto& gateway = *state) {
        status.configured = true;
        status.api_base = gateway->api_base;
        status.model = gateway->model;
        status.models = gateway->models;
    }
    status.detail = detail_of(status);
    return status;
}

} // namespace

Result<std::vector<ClientStatus>> collect_client_statuses() {
    std::vector<ClientStatus> statuses;
    for (const auto client : {ClientKind::codex, ClientKind::workbuddy, ClientKind::claude})
        statuses.push_back(TRY(status_of(client)));
    return statuses;
}

} // namespace helmwise
