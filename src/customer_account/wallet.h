#pragma once

#include "base/record.h"

#include <optional>
#include <string>
#include <vector>

// The points of the customer who is logged in. Amounts, kinds and dates are the service's texts, never parsed.
namespace helmwise {

struct CustomerWalletOverview {
    std::string balance;
    std::string reserved_amount;
    std::string total_amount;

    void describe(Fields& fields) {
        fields.required("balance", balance);
        fields.required("reservedAmount", reserved_amount);
        fields.required("totalAmount", total_amount);
    }
};

struct CustomerRechargeEntry {
    std::string entry_id;
    std::string kind;
    std::string delta_amount;
    std::string balance_after;
    std::string code_hint;
    std::string created_at;

    void describe(Fields& fields) {
        fields.required("entryId", entry_id);
        fields.required("kind", kind);
        fields.required("deltaAmount", delta_amount);
        fields.required("balanceAfter", balance_after);
        fields.required("codeHint", code_hint);
        fields.required("createdAt", created_at);
    }
};

struct CustomerWalletEntry {
    std::string id;
    std::string kind;
    std::string delta_amount;
    std::string balance_after;
    std::string created_at;

    void describe(Fields& fields) {
        fields.required("id", id);
        fields.required("kind", kind);
        fields.required("deltaAmount", delta_amount);
        fields.required("balanceAfter", balance_after);
        fields.required("createdAt", created_at);
    }
};

struct CustomerAccountOverview {
    std::optional<Json> billing;
    std::string email;
    std::string session_expires_at;
    CustomerWalletOverview wallet;
    std::string total_recharged;
    std::string total_revoked;
    std::vector<CustomerRechargeEntry> recharges;
    std::optional<std::vector<CustomerWalletEntry>> wallet_entries;
    std::optional<std::string> wallet_next_cursor;

    void describe(Fields& fields) {
        fields.optional("billing", billing, left_out);
        fields.required("email", email);
        fields.required("sessionExpiresAt", session_expires_at);
        fields.required("wallet", wallet);
        fields.required("totalRecharged", total_recharged);
        fields.required("totalRevoked", total_revoked);
        fields.defaulted("recharges", recharges);
        fields.optional("walletEntries", wallet_entries, left_out);
        fields.optional("walletNextCursor", wallet_next_cursor);
    }
};

struct CustomerPointsRecharge {
    std::optional<std::string> kind;
    std::optional<std::string> name;
    std::optional<std::string> amount;
    std::optional<std::string> expires_at;
    std::string code_hint;
    std::string added_points;
    std::string balance_after;
    bool replayed = false;

    void describe(Fields& fields) {
        fields.optional("kind", kind, left_out);
        fields.optional("name", name, left_out);
        fields.optional("amount", amount, left_out);
        fields.optional("expiresAt", expires_at, left_out);
        fields.required("codeHint", code_hint);
        fields.required("addedPoints", added_points);
        fields.required("balanceAfter", balance_after);
        fields.required("replayed", replayed);
    }
};

/// With one page of the wallet's entries: the first, or the one that an earlier `wallet_next_cursor` names.
Result<CustomerAccountOverview>
request_customer_account_overview(const std::string& portal_origin, const std::string& project_slug,
                                  const std::optional<std::string>& wallet_cursor = std::nullopt);

Result<CustomerPointsRecharge> recharge_customer_account_points(const std::string& portal_origin,
                                                                const std::string& project_slug,
                                                                const std::string& code);

Result<> set_customer_billing_preference(const std::string& portal_origin, const std::string& project_slug,
                                         const std::string& usage_mode, bool allow_points_fallback);

} // namespace helmwise
