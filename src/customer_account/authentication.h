#pragma once

#include "customer_account/session.h"

#include <cstdint>

// Getting into an account and out of it. Addresses and codes are trimmed; a password is sent exactly as given.
namespace helmwise {

struct CustomerEmailCodeResult {
    std::string email;
    std::string expires_at;
    std::int64_t resend_after_seconds = 0;

    void describe(Fields& fields) {
        fields.required("email", email);
        fields.required("expiresAt", expires_at);
        fields.required("resendAfterSeconds", resend_after_seconds);
    }
};

struct RegisteredCustomerAccount {
    std::string account_id;
    std::string email;

    void describe(Fields& fields) {
        fields.required("accountId", account_id);
        fields.required("email", email);
    }
};

struct CustomerPasswordResetResult {
    std::string email;

    void describe(Fields& fields) { fields.required("email", email); }
};

/// The purpose is "register", unless it is "reset".
Result<CustomerEmailCodeResult> request_customer_email_code(const std::string& portal_origin,
                                                            const std::string& project_slug, const std::string& email,
                                                            const std::optional<std::string>& purpose);

/// Does not log in.
Result<RegisteredCustomerAccount> register_customer_account(const std::string& portal_origin,
                                                            const std::string& project_slug, const std::string& email,
                                                            const std::string& code, const std::string& password);

/// Leaves a stored session as it is.
Result<CustomerPasswordResetResult> reset_customer_account_password(const std::string& portal_origin,
                                                                    const std::string& project_slug,
                                                                    const std::string& email, const std::string& code,
                                                                    const std::string& password);

/// A failed login leaves the session before it in place.
Result<CustomerAccountSession> login_customer_account(const std::string& portal_origin, const std::string& project_slug,
                                                      const std::string& email, const std::string& password);

/// Forgets the session first. Whether the service hears of it is not promised.
Result<> logout_customer_account(const std::string& portal_origin, const std::string& project_slug);

} // namespace helmwise
