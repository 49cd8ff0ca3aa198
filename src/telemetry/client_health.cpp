#include "telemetry/client_health.h"

#include "base/text.h"
#include "telemetry/recording.h"
#include "telemetry/redaction.h"

namespace helmwise {
namespace {

struct Category {
    std::string_view stage;
    std::string_view failure_message;
    /// Separated by blanks.
    std::string_view operations;
};

constexpr Category categories[] = {
    {"app", "Client lifecycle operation failed", "ui.ready app.heartbeat"},
    {"runtime", "Client runtime operation failed",
     "ui.error ui.unhandled_rejection detect_clients get_saved_connection is_client_running launch_client "
     "open_client_location open_external_url read_customer_session restart_client"},
    {"update", "Client update operation failed",
     "app.update.check app.update.install updater.relaunch check_claude_update check_codex_localization "
     "check_codex_update"},
    {"configuration", "Client configuration operation failed",
     "apply_changes clear_client_config configure_new_workbench plan_changes resolve_project "
     "restore_saved_connection rollback_all rollback_client validate_credential"},
    {"model", "Model connectivity check failed", "test_connection test_saved_client"},
    {"account", "Account operation failed",
     "activate_codex_account delete_codex_account import_codex_account link_customer_account_key "
     "list_codex_accounts login_customer_account logout_customer_account new_workbench_request query_account "
     "query_client_entries query_client_support query_client_ticker query_customer_account "
     "query_customer_account_access query_marketplace query_registration_reward recharge_customer_account_points "
     "refresh_codex_account register_customer_account request_customer_email_code reset_customer_account_password "
     "set_customer_billing_preference start_codex_oauth_login"},
};

Result<Category> category_of(std::string_view operation) {
    for (const auto& category : categories)
        if (std::ranges::count(split(category.operations, " "), operation) > 0)
            return category;
    return fail("Unsupported client health operation");
}

std::string known_error_code(const std::string& code) {
    const bool known = is_one_of(code, {"timeout", "network_failed", "operation_failed", "javascript_error",
                                        "permission_denied", "unhandled_rejection", "authentication_failed"});
    return known ? code : "operation_failed";
}

std::string failure_message(const Category& category, const ClientEventInput& input) {
    if (!is_one_of(input.operation, {"ui.error", "ui.unhandled_rejection"}))
        return std::string(category.failure_message);
    for (const auto* name : {"TypeError", "RangeError", "ReferenceError", "SyntaxError", "URIError", "EvalError"})
        if (auto message = fmt::format("{}: Operation failed", name); input.error_message == message)
            return message;
    return "Error: Operation failed";
}

} // namespace

Result<TelemetryEvent> build_client_health_event(const ClientEventInput& input) {
    const auto category = TRY(category_of(input.operation));
    if (input.stage != category.stage || !is_event_outcome(input.outcome))
        return fail("Invalid client health event");

    auto event = new_telemetry_event(category.stage, input.outcome, input.error_code.transform(known_error_code));
    event.operation = input.operation;
    if (input.outcome == "failed")
        event.error_message = failure_message(category, input);
    if (input.elapsed_ms)
        event.elapsed_ms = std::min(*input.elapsed_ms, max_elapsed_ms);
    if (input.fatal.has_value())
        event.fatal = false; // The page lived to tell.
    return sanitize_event(std::move(event));
}

Result<> record_client_event(const ClientEventInput& input) {
    record_telemetry_event(TRY(build_client_health_event(input)));
    return {};
}

} // namespace helmwise
