#include "new_workbench/relay.h"

#include "new_workbench/request.h"

namespace helmwise {
namespace {

using enum OperationRule::Effect;

constexpr std::size_t max_body_size = 32 * 1024;
constexpr std::size_t min_token_size = 32;

/// A damaged file stands in the way only of what needs its token: logging in or out is how it is mended.
Result<std::optional<WorkbenchSession>> session_for(const OperationRule& rule, const Path& folder) {
    auto session = read_workbench_session(folder);
    const bool dispensable = rule.token == OperationRule::Token::anonymous || rule.effect == log_out;
    if (!session && session.error().damaged && dispensable)
        return std::nullopt;
    return TRY(std::move(session));
}

/// One operation, while the lock is held.
struct Relay {
    const OperationRule& rule;
    const Json& body;
    const Path& folder;
    const std::optional<WorkbenchSession>& session;
    Duration limit;

    Result<Json> run() const {
        switch (rule.effect) {
        case pass_on: return ask();
        case report_session: return session ? ask() : Json::Object{{"customer", nullptr}};
        case report_key: return describe_key();
        case log_in: return keep_session(TRY(ask()));
        case log_out: return leave();
        case end_session: return forget_session(TRY(ask()));
        case store_key: return create_key();
        }
        std::unreachable();
    }

    Result<Json> ask() const { return send(TRY(workbench_request_for(rule, body, session))); }

    Result<Json> send(HttpRequest request) const {
        const auto client = TRY(new_workbench_http_client(limit));
        auto answer = send_workbench_request(client, rule, std::move(request));
        if (!answer && answer.error().unauthorized && rule.unauthorized == OperationRule::Unauthorized::drops_session)
            TRY(clear_workbench_session(folder));
        return answer;
    }

    Json describe_key() const {
        const auto key = load_workbench_saved_key(folder);
        return Json::Object{{"configured", key.has_value()}, {"models", key ? to_json(key->models) : Json::Array{}}};
    }

    Result<Json> keep_session(Json answer) const {
        const auto* token = answer["token"].text();
        if (!token || token->size() < min_token_size)
            return fail("登录响应未确认");
        const WorkbenchSession started{answer["customer"], *token};
        if (!started.customer_id())
            return fail("账户响应未确认");
        TRY(save_workbench_session(folder, started));
        answer.erase("token");
        return answer;
    }

    Result<Json> forget_session(Json answer) const {
        TRY(clear_workbench_session(folder));
        return answer;
    }

    Result<Json> leave() const {
        TRY(clear_workbench_session(folder));
        if (session)
            std::ignore = ask();
        return Json::Object{{"ok", true}};
    }

    Result<Json> create_key() const {
        // A key that cannot be stored is lost, so all that its file needs is checked before one is made.
        auto request = TRY(workbench_request_for(rule, body, session));
        const auto models = from_json<std::vector<std::string>>(body["models"]);
        if (!models)
            return fail("模型范围无效");
        if (!session->customer_id())
            return fail("请先登录");

        const auto answer = TRY(send(std::move(request)));
        const auto* key = answer["key"]["key"].text();
        if (!key)
            return fail("Key 结果未确认，请查证");
        TRY(save_workbench_saved_key(folder, {*session->customer_id(), *key, *models}));
        return Json::Object{{"configuredKey", true}, {"models", to_json(*models)}};
    }
};

} // namespace

Result<Json> relay_workbench_operation(Operation operation, const Json& body, Duration limit) {
    const std::scoped_lock lock(ACCOUNT_OPERATION_LOCK);
    if (body.compact().size() > max_body_size)
        return fail("输入内容过长");
    const auto& rule = rule_of(operation);
    const auto folder = TRY(workbench_account_dir());
    const auto session = TRY(session_for(rule, folder));
    return Relay{rule, body, folder, session, limit}.run();
}

} // namespace helmwise
