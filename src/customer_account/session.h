#pragma once

#include "base/record.h"

#include <optional>
#include <string>

// The customer's session with the account service, kept in "customer-session.json".
namespace helmwise {

struct CustomerAccountSession {
    std::string account_id;
    std::string email;
    std::string token;
    /// Never compared with the clock: only the service ends a session.
    std::string expires_at;

    void describe(Fields& fields) {
        fields.required("accountId", account_id);
        fields.required("email", email);
        fields.required("token", token);
        fields.required("expiresAt", expires_at);
    }
};

/// A file that is damaged beyond repair, or holds a blank token, is no session and no error.
Result<std::optional<CustomerAccountSession>> read_customer_session();
/// Fails when there is none.
Result<CustomerAccountSession> require_customer_session();

Result<> store_customer_session(const CustomerAccountSession& session);

/// Removes the backup copy as well. Failures are silent.
void clear_customer_session();
/// The same, unless a login has stored another token meanwhile.
void clear_refused_customer_session(std::string_view token);

} // namespace helmwise
