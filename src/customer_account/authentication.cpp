#include "customer_account/authentication.h"

#include "base/text.h"
#include "customer_account/service.h"

namespace helmwise {
namespace {

Result<std::string_view> require_email(std::string_view email) {
    if (is_blank(email))
        return fail("请输入邮箱。");
    return trim(email);
}

/// The body that sets a password on the strength of an e-mailed code.
Result<Json> verified_password(std::string_view email, std::string_view code, std::string_view password) {
    if (is_blank(email) || is_blank(code))
        return fail("请填写邮箱和验证码。");
    return Json::Object{{"code", trim(code)}, {"email", trim(email)}, {"password", password}};
}

} // namespace

Result<CustomerEmailCodeResult> request_customer_email_code(const std::string& portal_origin,
                                                            const std::string& project_slug, const std::string& email,
                                                            const std::optional<std::string>& purpose) {
    const auto address = TRY(require_email(email));
    if (purpose && !is_one_of(*purpose, {"register", "reset"}))
        return fail("验证码用途无效。");
    const Json body = Json::Object{{"email", address}, {"purpose", purpose.value_or("register")}};
    return send_customer_account_request<CustomerEmailCodeResult>(
        {portal_origin, project_slug, "auth/email-code", body});
}

Result<RegisteredCustomerAccount> register_customer_account(const std::string& portal_origin,
                                                            const std::string& project_slug, const std::string& email,
                                                            const std::string& code, const std::string& password) {
    const auto body = TRY(verified_password(email, code, password));
    return send_customer_account_request<RegisteredCustomerAccount>(
        {portal_origin, project_slug, "auth/register", body});
}

Result<CustomerPasswordResetResult> reset_customer_account_password(const std::string& portal_origin,
                                                                    const std::string& project_slug,
                                                                    const std::string& email, const std::string& code,
                                                                    const std::string& password) {
    const auto body = TRY(verified_password(email, code, password));
    return send_customer_account_request<CustomerPasswordResetResult>(
        {portal_origin, project_slug, "auth/reset-password", body});
}

Result<CustomerAccountSession> login_customer_account(const std::string& portal_origin, const std::string& project_slug,
                                                      const std::string& email, const std::string& password) {
    const auto address = TRY(require_email(email));
    const AccountRequest request{portal_origin, project_slug, "auth/login",
                                 Json::Object{{"email", address}, {"password", password}}};
    const auto session = TRY(send_customer_account_request<CustomerAccountSession>(request));
    TRY(store_customer_session(session));
    return session;
}

Result<> logout_customer_account(const std::string& portal_origin, const std::string& project_slug) {
    const auto session = TRY(read_customer_session());
    clear_customer_session();
    if (session)
        std::ignore = send_in_session<Json>(*session, {portal_origin, project_slug, "auth/logout"});
    return {};
}

} // namespace helmwise
