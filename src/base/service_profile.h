#pragma once

#include "base/record.h"

#include <optional>
#include <string>
#include <vector>

namespace helmwise {

/// The gateway profile that a change plan is made from.
struct ServiceProfile {
    std::string api_key;
    std::string api_base;
    std::vector<std::string> models;
    std::string model;
    std::string status;
    std::optional<std::string> expires_at;
    std::optional<double> remaining_credits;
    std::string project_slug;
    std::string portal_origin;
    std::string target_client;

    void describe(Fields& fields) {
        fields.required("apiKey", api_key);
        fields.required("apiBase", api_base);
        fields.required("models", models);
        fields.required("model", model);
        fields.required("status", status);
        fields.optional("expiresAt", expires_at);
        fields.optional("remainingCredits", remaining_credits);
        fields.required("projectSlug", project_slug);
        fields.required("portalOrigin", portal_origin);
        fields.required("targetClient", target_client);
    }
};

/// The part of a profile that is written into a client.
struct ServiceDevovurion {
    std::string api_base;
    std::string api_key;
    std::vector<std::string> models;
    std::string model;

    void describe(Fields& fields) {
        fields.required("apiBase", api_base);
        fields.required("apiKey", api_key);
        fields.required("models", models);
        fields.required("model", model);
    }

    bool operator==(const ServiceDevovurion&) const = default;
};

inline ServiceDevovurion service_connection_from_profile(ServiceProfile profile) {
    return {std::move(profile.api_base), std::move(profile.api_key), std::move(profile.models),
            std::move(profile.model)};
}

} // namespace helmwise
