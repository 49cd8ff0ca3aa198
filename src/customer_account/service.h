#pragma once

#include "base/record.h"
#include "base/time.h"
#include "customer_account/session.h"

#include <optional>
#include <string>

// The one request that every account command makes: a POST, answered in an envelope, and never repeated.
namespace helmwise {

template <class Data>
struct CustomerEnvelope {
    bool success = false;
    std::optional<Data> data;
    std::optional<std::string> code;
    std::optional<std::string> message;

    void describe(Fields& fields) {
        fields.defaulted("success", success);
        fields.optional("data", data);
        fields.optional("code", code);
        fields.optional("message", message);
    }
};

struct AccountServiceError : Failure {
    AccountServiceError(std::string text, std::optional<std::string> service_code = std::nullopt)
        : Failure{std::move(text)}, code(std::move(service_code)) {}

    bool ends_session() const { return code == "UNAUTHENTICATED" || code == "ACCOUNT_SESSION_INVALID"; }

    /// Only a refusal by the service has one.
    std::optional<std::string> code;
};

/// The service's own message if it gave one, or else ours for its code.
AccountServiceError account_error_message(std::optional<std::string> code, const std::optional<std::string>& message,
                                          int status);

/// Trimmed, and safe to be part of a path.
Result<std::string_view> checked_project_slug(std::string_view text);

struct AccountRequest {
    /// These two as the page gave them: they are checked before anything is sent.
    std::string_view portal_origin;
    std::string_view project_slug;
    /// The end of the path, with its query.
    std::string action;
    std::optional<Json> body;
    std::optional<std::string> token;
    Duration limit = 20s;
};

struct AccountReply {
    int status;
    bool is_success;
    std::string body;
};

/// The part of `send_customer_account_request` that is the same for every kind of data.
Result<AccountReply> post_to_account_service(const AccountRequest& request);

template <class Data>
Result<Data, AccountServiceError> open_envelope(const AccountReply& reply) {
    auto envelope = parse_json<CustomerEnvelope<Data>>(reply.body);
    if (!envelope)
        return fail("账户服务返回了无法识别的内容（HTTP {}）。", reply.status);
    if (!reply.is_success || !envelope->success)
        return std::unexpected(account_error_message(envelope->code, envelope->message, reply.status));
    if (!envelope->data)
        return fail("账户服务响应缺少数据。");
    return std::move(*envelope->data);
}

/// Leaves the stored session alone, whatever the answer.
template <class Data>
Result<Data, AccountServiceError> send_customer_account_request(const AccountRequest& request) {
    return open_envelope<Data>(TRY(post_to_account_service(request)));
}

/// Sends the session's token along, and forgets the session when the service no longer honours it.
template <class Data>
Result<Data> send_in_session(const CustomerAccountSession& session, AccountRequest request) {
    request.token = session.token;
    auto answer = send_customer_account_request<Data>(request);
    if (!answer && answer.error().ends_session())
        clear_refused_customer_session(session.token);
    return answer;
}

} // namespace helmwise
