#include "client_config/model_probe.h"

#include "base/text.h"
#include "client_config/connection.h"
#include "client_config/json_config.h"
#include "net/http.h"

namespace helmwise {
namespace {

constexpr int token_limit = 16;

struct Probe {
    std::string url;
    std::vector<HttpHeader> headers;
    Json body;
    /// Reasoning may use up the tokens, so a well-formed reply without any text passes.
    bool (*is_reply)(const Json&);
};

bool is_response(const Json& reply) {
    return reply["object"] == "response" && reply["error"].is_null() &&
           is_one_of(text_or_empty(reply["status"]), {"completed", "incomplete"});
}

bool is_chat_completion(const Json& reply) {
    const auto* choices = reply["choices"].array();
    return choices && !choices->empty() && choices->front()["message"].object();
}

bool is_message(const Json& reply) {
    return reply["type"] == "message" && reply["content"].array();
}

Probe probe_for(ClientKind client, const ServiceDevovurion& connection) {
    const Json::Member model{"model", connection.model};
    const Json::Member messages{"messages", Json::Array{Json::Object{{"role", "user"}, {"content", "ping"}}}};
    switch (client) {
    case ClientKind::codex:
        return {connection.api_base + "/responses",
                {},
                Json::Object{model, {"input", "ping"}, {"max_output_tokens", token_limit}},
                is_response};
    case ClientKind::workbuddy:
        return {connection.api_base + "/chat/completions",
                {},
                Json::Object{model, messages, {"max_completion_tokens", token_limit}},
                is_chat_completion};
    case ClientKind::claude:
    case ClientKind::claude_code:
        return {gateway_root(connection.api_base) + "/v1/messages",
                {{"anthropic-version", "2023-06-01"}},
                Json::Object{model, {"max_tokens", token_limit}, messages},
                is_message};
    }
    std::unreachable();
}

/// Gateways like to quote the key that they refuse.
std::string refusal_in(const Json& reply, std::string_view key) {
    for (const auto* candidate : {&reply["error"]["message"], &reply["error"], &reply["message"]})
        if (const auto message = non_blank(text_or_empty(*candidate)))
            return std::string(take_characters(replace_all(*message, key, "***"), 300));
    return "网关没有返回有效的模型应答，请检查网关地址、调用 Key 和模型名称。";
}

Result<ConnectionTestResult> ask_model(ClientKind client, const ServiceDevovurion& connection) {
    auto probe = probe_for(client, connection);
    probe.headers.push_back({"Content-Type", "application/json"});
    const auto http = TRY(explain(HttpClient::create({.total_limit = 30s}), "初始化连接测试失败：{}"));

    const Stopwatch watch;
    auto response = TRY(explain(http.send({"POST", probe.url, probe.headers, connection.api_key, probe.body.compact()}),
                                "连接网关失败，请检查网络或网关地址后重试：{}"));
    const auto reply = Json::parse(TRY(explain(response.read_body(), "读取网关响应失败：{}"))).value_or(nullptr);
    if (!response.is_success() || !probe.is_reply(reply))
        return fail("模型测试失败（HTTP {}）：{}", response.status(), refusal_in(reply, connection.api_key));
    return ConnectionTestResult{connection.model, watch.elapsed().count()};
}

} // namespace

Result<ConnectionTestResult> test_connection(AppState& state, ClientKind client) {
    const auto connection = TRY(state.applied_connection.get());
    if (!connection)
        return fail("本次运行还没有应用过连接，请先完成客户端配置。");
    return ask_model(client, *connection);
}

Result<ConnectionTestResult> test_saved_client(ClientKind client) {
    return ask_model(client, TRY(require_saved_connection()));
}

} // namespace helmwise
