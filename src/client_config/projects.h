#pragma once

#include "base/service_profile.h"
#include "marketplace/records.h"

// What the account service knows about the project behind a connection.
namespace helmwise {

struct BillingAccountOverview {
    std::string target_client;
    std::string available_credits;
    std::string reserved_credits;
    std::string status = "active";
    std::optional<std::string> valid_until;
    std::string model;
    std::string key_hint;
    /// The five lists are part of the answer's shape; the service gives nothing to fill them with.
    std::vector<Json> packages;
    std::vector<Json> usage_history;
    std::vector<Json> recharge_history;
    std::vector<Json> pricing_rules;
    std::vector<ClientProductLink> client_product_links;

    void describe(Fields& fields) {
        fields.required("targetClient", target_client);
        fields.required("availableCredits", available_credits);
        fields.required("reservedCredits", reserved_credits);
        fields.required("status", status);
        fields.optional("validUntil", valid_until);
        fields.required("model", model);
        fields.required("keyHint", key_hint);
        fields.required("packages", packages);
        fields.required("usageHistory", usage_history);
        fields.required("rechargeHistory", recharge_history);
        fields.required("pricingRules", pricing_rules);
        fields.required("clientProductLinks", client_product_links);
    }
};

/// About the billing account of the connection configured last.
Result<BillingAccountOverview> query_account();

/// The profile of the logged-in customer's access to that project.
Result<ServiceProfile> validate_credential(const std::string& portal_origin, const std::string& project_slug);

/// The portal's description of a project, as it comes.
Result<Json> resolve_project(const std::string& portal_origin, const std::string& project_slug);

} // namespace helmwise
