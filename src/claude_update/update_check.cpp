#include "claude_update/update_check.h"

#include "base/text.h"
#include "base/version.h"
#include "claude_update/executable.h"
#include "net/json_document.h"
#include "settings/settings.h"

namespace helmwise {
namespace {

std::optional<std::string> fetch_latest_version() {
    const auto url = fmt::format("{}/@anthropic-ai/claude-code/latest", strip_end(settings::npm_registry(), "/"));
    const auto document = fetch_json(url, {.total_limit = 10s}).value_or(Json());
    const auto* version = document["version"].text();
    return version ? non_blank(*version) : std::nullopt;
}

std::string detail_of(const ClaudeUpdateStatus& status) {
    if (!status.current_version)
        return "未检测到 Claude Code，可通过官方脚本一键安装";
    if (!status.latest_version)
        return "已安装（暂时无法获取最新版本信息）";
    return status.available ? "发现可用更新" : "当前已是最新版本";
}

} // namespace

ClaudeUpdateStatus check_claude_update() {
    ClaudeUpdateStatus status{.current_version = installed_claude_code_version(),
                              .latest_version = fetch_latest_version(),
                              .download_url = settings::claude_install_script_url()};
    if (status.current_version) {
        status.installed = true;
        status.installation_type = InstallationType::installed;
        status.available = status.latest_version && is_newer_version(*status.latest_version, *status.current_version);
    }
    status.detail = detail_of(status);
    return status;
}

} // namespace helmwise
