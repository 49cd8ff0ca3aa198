#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace helmwise {

/// All that sets one operation of the workbench apart from the others.
struct OperationRule {
    enum class Token { anonymous, signed_in };

    /// What becomes of the local files, and so of the answer.
    enum class Effect {
        pass_on,
        report_session, ///< Without a session there is nothing to ask.
        report_key,     ///< Never asks.
        log_in,
        log_out,     ///< Ends the session first, whatever the service will say.
        end_session, ///< Once the service has agreed.
        store_key,
    };

    /// How a refusal is worded.
    enum class Refusal { by_status, by_code };

    /// What the status 401 does to the stored session.
    enum class Unauthorized { drops_session, keeps_session };

    std::string_view name;
    std::string_view method;
    /// "{page}" and "{requestId}" are filled in from the body.
    std::string_view path;
    Token token;
    Effect effect = Effect::pass_on;
    Refusal refusal = Refusal::by_status;
    Unauthorized unauthorized = Unauthorized::drops_session;
};

inline constexpr auto operation_rules = [] {
    using enum OperationRule::Token;
    using enum OperationRule::Effect;
    using enum OperationRule::Refusal;
    using enum OperationRule::Unauthorized;
    return std::to_array<OperationRule>({
        {"session", "GET", "/api/me", signed_in, report_session},
        {"localKey", "", "", anonymous, report_key},
        {"changePassword", "POST", "/api/auth/change-password", signed_in, end_session},
        {"login", "POST", "/api/auth/login", anonymous, log_in, by_status, keeps_session},
        {"register", "POST", "/api/auth/register", anonymous, pass_on, by_code, keeps_session},
        {"emailCode", "POST", "/api/auth/email-code", anonymous, pass_on, by_code},
        {"resetPassword", "POST", "/api/auth/reset-password", anonymous, end_session, by_code},
        {"modelAccount", "GET", "/api/model-account", signed_in},
        {"initializeModelAccount", "POST", "/api/model-account/initialize", signed_in},
        {"checkModelAccount", "POST", "/api/model-account/check", signed_in},
        {"modelCatalog", "GET", "/api/model-account/catalog", signed_in},
        {"managedCreateKey", "POST", "/api/model-account/api-keys", signed_in, store_key},
        {"managedCheckKey", "POST", "/api/model-account/api-key-requests/{requestId}/check", signed_in},
        {"billingPreference", "POST", "/api/billing-preference/read", signed_in},
        {"setBillingPreference", "POST", "/api/billing-preference", signed_in},
        {"managedBillingPreference", "GET", "/api/model-account/billing-preference", signed_in},
        {"managedSetBillingPreference", "POST", "/api/model-account/billing-preference", signed_in},
        {"logout", "POST", "/api/auth/logout", signed_in, log_out},
        {"catalog", "GET", "/api/catalog", anonymous},
        {"walletCatalog", "GET", "/api/wallet-catalog", anonymous},
        {"announcements", "GET", "/api/announcements", anonymous},
        {"clientSettings", "GET", "/api/client/settings", anonymous},
        {"account", "GET", "/api/account?page={page}&page_size=50", signed_in},
        {"orders", "GET", "/api/orders", signed_in},
        {"redeem", "POST", "/api/redeem", signed_in},
        {"checkWalletOrder", "POST", "/api/wallet-orders/{requestId}/check", signed_in},
        {"link", "POST", "/api/new-api-link", signed_in},
        {"createKey", "POST", "/api/api-key", signed_in, store_key},
        {"keyRequests", "GET", "/api/api-key-requests", signed_in},
        {"checkKey", "POST", "/api/api-key-requests/{requestId}/check", signed_in},
        {"report", "POST", "/api/client-errors", anonymous},
        {"cases", "GET", "/api/support-cases", signed_in},
        {"createCase", "POST", "/api/support-cases", signed_in},
    });
}();

/// A row of that table, known to the page by its name.
enum class Operation : std::uint8_t {};

constexpr auto enum_ids(Operation) {
    std::array<std::string_view, operation_rules.size()> names;
    std::ranges::transform(operation_rules, names.begin(), &OperationRule::name);
    return names;
}

constexpr const OperationRule& rule_of(Operation operation) {
    return operation_rules[std::to_underlying(operation)];
}

} // namespace helmwise
