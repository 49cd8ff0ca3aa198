#include "marketplace/queries.h"

#include "base/text.h"
#include "net/endpoints.h"
#include "net/external_url.h"
#include "net/http.h"

namespace helmwise {
namespace {

constexpr std::size_t max_support_groups = 4;

struct PortalQuery {
    fmt::format_string<const std::string&> create_failed;
    fmt::format_string<const std::string&> send_failed;
    fmt::format_string<const std::string&> read_failed;
    fmt::format_string<int> bad_status;
    std::string_view bad_content;
    Duration limit = 15s;
    /// Otherwise a bad status is reported without waiting for the body.
    bool reads_any_body = true;
};

constexpr PortalQuery marketplace_query{
    .create_failed = "初始化商城连接失败：{}",
    .send_failed = "连接商品服务失败：{}",
    .read_failed = "读取商城响应失败：{}",
    .bad_status = "商品服务返回 HTTP {}",
    .bad_content = "商品服务返回了无法识别的内容。",
    .limit = 20s,
};

constexpr PortalQuery ticker_query{
    .create_failed = "初始化提示连接失败：{}",
    .send_failed = "连接提示服务失败：{}",
    .read_failed = "读取提示响应失败：{}",
    .bad_status = "提示服务返回 HTTP {}",
    .bad_content = "提示服务返回了无法识别的内容。",
};

constexpr PortalQuery reward_query{
    .create_failed = "初始化注册奖励连接失败：{}",
    .send_failed = "读取注册奖励失败：{}",
    .read_failed = "注册奖励服务返回了无法识别的内容。",
    .bad_status = "注册奖励服务返回 HTTP {}",
    .bad_content = "注册奖励服务返回了无法识别的内容。",
    .reads_any_body = false,
};

constexpr PortalQuery support_query{
    .create_failed = "初始化客服群连接失败：{}",
    .send_failed = "连接客服群服务失败：{}",
    .read_failed = "读取客服群响应失败：{}",
    .bad_status = "客服群服务返回 HTTP {}",
    .bad_content = "客服群服务返回了无法识别的内容。",
};

constexpr PortalQuery entries_query{
    .create_failed = "初始化入口配置连接失败：{}",
    .send_failed = "连接入口配置服务失败：{}",
    .read_failed = "读取入口配置失败：{}",
    .bad_status = "入口配置服务返回 HTTP {}",
    .bad_content = "入口配置服务返回了无法识别的内容。",
};

template <Record Response>
Result<Response> ask_portal(const PortalQuery& query, std::string_view portal_origin, std::string_view path) {
    const auto origin = TRY(resolve_portal_origin(portal_origin));
    const HttpRequest request{.url = fmt::format("{}{}", origin, path), .headers = {{"Origin", origin}}};
    const auto client = TRY(explain(HttpClient::create({.total_limit = query.limit}), query.create_failed));
    auto response = TRY(explain(client.send(request), query.send_failed));

    std::string body;
    if (response.is_success() || query.reads_any_body)
        body = TRY(explain(response.read_body(), query.read_failed));
    if (!response.is_success())
        return fail(query.bad_status, response.status());

    auto record = parse_json<Response>(body);
    if (!record)
        return fail("{}", query.bad_content);
    return record;
}

std::vector<ClientProductLink> filter_product_links(std::vector<ClientProductLink> links) {
    std::erase_if(links,
                  [](const auto& link) { return !link.enabled || !validate_external_url(link.url, "商品链接"); });
    return links;
}

bool is_group_number(std::string_view text) {
    return text.size() >= 5 && text.size() <= 12 && std::ranges::all_of(text, is_ascii_digit);
}

std::vector<ClientSupportGroup> filter_support_groups(const std::vector<ClientSupportGroup>& groups) {
    std::vector<ClientSupportGroup> kept;
    for (const auto& group : groups)
        if (kept.size() < max_support_groups && is_group_number(group.number))
            kept.push_back({is_blank(group.label) ? "QQ 群" : group.label, group.number});
    return kept;
}

/// A client keeps the place of its first entry and takes the visibility of its last.
std::vector<ClientEntryVisibility> normalize_client_entries(const std::vector<ClientEntryVisibility>& entries) {
    std::vector<ClientEntryVisibility> kept;
    for (const auto& entry : entries) {
        const auto earlier = std::ranges::find(kept, entry.client_id, &ClientEntryVisibility::client_id);
        if (earlier != kept.end())
            earlier->visible = entry.visible;
        else if (is_one_of(entry.client_id, {"codex", "workbuddy"}))
            kept.push_back(entry);
    }
    return kept;
}

} // namespace

Result<std::vector<ClientProductLink>> query_marketplace(const std::string& project_slug,
                                                         const std::string& portal_origin) {
    const auto slug = trim(project_slug);
    if (!is_project_slug(slug))
        return fail("项目标识只能包含小写字母、数字和连字符。");
    auto response =
        TRY(ask_portal<MarketplaceResponse>(marketplace_query, portal_origin, client_marketplace_path(slug)));
    auto links = filter_product_links(std::move(response.product_links));
    std::ranges::stable_sort(links, {}, &ClientProductLink::position);
    return links;
}

Result<std::string> query_client_ticker(const std::string& portal_origin) {
    const auto response = TRY(ask_portal<ClientTickerResponse>(ticker_query, portal_origin, "/api/client/ticker"));
    return std::string(trim(response.text));
}

Result<std::uint64_t> query_registration_reward(const std::string& portal_origin) {
    const auto response =
        TRY(ask_portal<RegistrationRewardResponse>(reward_query, portal_origin, "/api/client/registration-reward"));
    return response.points;
}

Result<std::vector<ClientSupportGroup>> query_client_support(const std::string& portal_origin) {
    const auto response = TRY(ask_portal<ClientSupportResponse>(support_query, portal_origin, "/api/client/support"));
    return filter_support_groups(response.groups);
}

Result<ClientEntriesResponse> query_client_entries(const std::string& portal_origin) {
    auto response = TRY(ask_portal<ClientEntriesResponse>(entries_query, portal_origin, "/api/client/entries"));
    response.entries = normalize_client_entries(response.entries);
    return response;
}

} // namespace helmwise
