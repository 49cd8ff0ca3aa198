#pragma once

#include "base/record.h"

#include <optional>
#include <string>

// The service keys of the customer who is logged in. None of them is kept here.
namespace helmwise {

/// As the service reports it: even a blank key is the caller's to judge.
struct CustomerAccountAccess {
    std::optional<Json> selection;
    std::string key;
    std::string key_hint;
    std::string model;
    std::string gateway_url;
    std::string expires_at;
    std::string project_slug;
    std::string target_client;

    void describe(Fields& fields) {
        fields.optional("selection", selection);
        fields.required("key", key);
        fields.required("keyHint", key_hint);
        fields.required("model", model);
        fields.required("gatewayUrl", gateway_url);
        fields.required("expiresAt", expires_at);
        fields.required("projectSlug", project_slug);
        fields.required("targetClient", target_client);
    }
};

struct CustomerKeyLink {
    std::string key_hint;
    bool already_linked = false;

    void describe(Fields& fields) {
        fields.required("keyHint", key_hint);
        fields.required("alreadyLinked", already_linked);
    }
};

/// Reads the access, or with a selection changes it first. What a selection means is the service's business, and
/// JSON's null is one too.
Result<CustomerAccountAccess> request_customer_account_access(const std::string& portal_origin,
                                                              const std::string& project_slug,
                                                              const std::optional<Json>& selection = std::nullopt);

Result<CustomerKeyLink> link_customer_account_key(const std::string& portal_origin, const std::string& project_slug,
                                                  const std::string& customer_key);

} // namespace helmwise
