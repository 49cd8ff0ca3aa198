#include "new_workbench/request.h"

#include "base/text.h"
#include "settings/settings.h"

namespace helmwise {
namespace {

constexpr std::uint32_t last_page = 100'000;

constexpr std::pair<std::string_view, std::string_view> texts_by_code[] = {
    {"Email cooldown", "请等待 60 秒后再发送验证码"},
    {"Email rate limit", "验证码请求过多，请稍后再试"},
    {"Invalid email code", "验证码无效、已使用或已过期，请重新获取"},
    {"Email delivery unavailable", "邮件服务尚未就绪，请稍后再试"},
    {"Account already registered", "账户已注册，请登录或找回密码"},
};

bool is_request_id(std::string_view text) {
    constexpr std::string_view shape = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
    return std::ranges::equal(text, shape, [](char c, char slot) { return slot == 'x' ? is_hex_digit(c) : c == slot; });
}

Result<std::string> request_id_in(const Json& body) {
    const auto* id = body["requestId"].text();
    if (!id)
        return fail("请选择 Key 记录");
    if (!is_request_id(*id))
        return fail("Key 记录标识无效");
    return *id;
}

Result<std::string> page_in(const Json& body) {
    const auto* given = body.find("page");
    const auto page = given ? from_json<std::uint32_t>(*given) : Result<std::uint32_t>(1);
    if (!page || *page < 1 || *page > last_page)
        return fail("消费记录页码无效");
    return std::to_string(*page);
}

Result<std::string> fill_path(std::string_view path, const Json& body) {
    if (path.contains("{page}"))
        return replace_all(path, "{page}", TRY(page_in(body)));
    if (path.contains("{requestId}"))
        return replace_all(path, "{requestId}", TRY(request_id_in(body)));
    return std::string(path);
}

Result<Json> read_json(HttpResponse& response) {
    return parse_json<Json>(TRY(response.read_body()));
}

std::string_view describe_refusal(const OperationRule& rule, HttpResponse& response) {
    if (response.status() == 401)
        return rule.effect == OperationRule::Effect::log_in ? "邮箱或密码不正确，请重新输入" : "登录已失效，请重新登录";

    if (rule.refusal == OperationRule::Refusal::by_code) {
        const auto answer = read_json(response).value_or(Json());
        for (const auto& [code, text] : texts_by_code)
            if (answer["error"] == code)
                return text;
    } else if (response.status() == 429) {
        return "请求过于频繁，请稍后再试";
    } else if (response.status() == 409) {
        return "已有请求记录，需要查证后处理";
    }
    return "请求被拒绝，请检查输入或联系运营";
}

std::unexpected<WorkbenchError> workbench_failure(std::string_view message, bool unauthorized = false) {
    return std::unexpected(WorkbenchError{{std::string(message)}, unauthorized});
}

} // namespace

Result<HttpClient> new_workbench_http_client(Duration limit) {
    auto client = HttpClient::create({.total_limit = limit, .redirects = HttpOptions::Redirects::none});
    if (!client)
        return fail("无法初始化连接");
    return client;
}

Result<HttpRequest> workbench_request_for(const OperationRule& rule, const Json& body,
                                          const std::optional<WorkbenchSession>& session) {
    const auto path = TRY(fill_path(rule.path, body));
    HttpRequest request{.method = std::string(rule.method), .url = settings::workbench_api_origin() + path};
    if (rule.token == OperationRule::Token::signed_in) {
        if (!session)
            return fail("请先登录工作台");
        request.bearer_token = session->token;
    }
    if (rule.method == "POST") {
        request.headers = {{"Content-Type", "application/json"}};
        request.body = body.compact();
    }
    return request;
}

Result<Json, WorkbenchError> send_workbench_request(const HttpClient& client, const OperationRule& rule,
                                                    HttpRequest request) {
    auto response = client.send(std::move(request));
    if (!response && rule.method == "GET")
        return workbench_failure("网络连接失败，请稍后刷新");
    if (!response)
        return workbench_failure("请求结果未确认；涉及兑换或 Key 时先查证，不要重复提交");
    if (!response->is_success())
        return workbench_failure(describe_refusal(rule, *response), response->status() == 401);

    auto answer = read_json(*response);
    if (!answer)
        return workbench_failure("响应结果无法确认，请先查证");
    return std::move(*answer);
}

} // namespace helmwise
