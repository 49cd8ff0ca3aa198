#include "net/endpoints.h"

#include "base/text.h"
#include "settings/settings.h"

namespace helmwise {
namespace {

constexpr std::string_view local_portal_origin = "http://127.0.0.1:13700";

struct DefaultProject {
    std::string_view id;
    std::string_view short_name;
};

constexpr DefaultProject default_projects[] = {{"codex-8debbf98", "codex"}, {"workbuddy-e6677369", "workbuddy"}};

std::string_view client_segment(std::string_view project_slug) {
    const auto project = std::ranges::find(default_projects, trim(project_slug), &DefaultProject::id);
    return project == std::end(default_projects) ? project_slug : project->short_name;
}

} // namespace

Result<std::string> resolve_portal_origin(std::string_view origin) {
    origin = strip_end(trim(origin), "/");
    if (origin == local_portal_origin || origin == settings::development_portal_origin())
        return settings::development_portal_origin();
    if (origin == settings::production_portal_origin())
        return settings::production_portal_origin();
    return fail("兑换数据来源无效，请选择正式站或测试站。");
}

bool is_project_slug(std::string_view text) {
    return !text.empty() && is_alphanumeric_or(text, "-") && text == to_ascii_lower(text);
}

std::string client_marketplace_path(std::string_view project_slug) {
    return fmt::format("/api/redemption/{}/client-marketplace", client_segment(project_slug));
}

std::string customer_account_url(std::string_view origin, std::string_view project_slug, std::string_view action) {
    return fmt::format("{}/api/customer/{}/account/{}", origin, client_segment(project_slug), action);
}

std::string gateway_base_url(std::string_view origin, ClientKind client, std::string_view project_slug) {
    if (origin == settings::development_portal_origin() && client != ClientKind::claude_code)
        return fmt::format("{}/api/customer/{}/v1", origin, client_segment(project_slug));
    return client == ClientKind::codex ? settings::production_portal_origin() + "/v1" : default_gateway_base_url();
}

std::string default_gateway_base_url() {
    return settings::gateway_origin() + "/v1";
}

std::string replace_default_project_ids(std::string_view text) {
    std::string result(text);
    for (const auto& project : default_projects)
        result = replace_all(result, project.id, project.short_name);
    return result;
}

} // namespace helmwise
