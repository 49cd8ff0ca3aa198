#pragma once

#include "base/client_kind.h"
#include "base/service_profile.h"
#include "storage/json_store.h"

// What the program remembers of the last connection: service-profile.json and account.json.
namespace helmwise {

struct PersistedServiceProfile {
    ServiceDevovurion connection;
    std::string project_slug;
    std::string portal_origin;

    void describe(Fields& fields) {
        fields.required("apiBase", connection.api_base);
        fields.required("apiKey", connection.api_key);
        fields.required("models", connection.models);
        fields.required("defaultModel", connection.model);
        fields.required("projectSlug", project_slug);
        fields.required("portalOrigin", portal_origin);
    }
};

struct BillingContext {
    std::string project_slug;
    std::string portal_origin;
    ClientKind preferred_client;

    void describe(Fields& fields) {
        fields.required("projectSlug", project_slug);
        fields.required("portalOrigin", portal_origin);
        fields.required("preferredClient", preferred_client);
    }
};

/// A file that is damaged beyond its copy is moved aside, and the error says where to. Where its copy took its place,
/// the first read for the user is refused with where the damaged file was kept.
Result<std::optional<PersistedServiceProfile>> get_saved_connection(Reader reader = Reader::user);
/// The same, fit to be written into a client.
Result<std::optional<ServiceDevovurion>> load_saved_connection_for_client(Reader reader = Reader::user);
/// The same, for a command that cannot do without.
Result<ServiceDevovurion> require_saved_connection();
Result<> save_service_profile(const PersistedServiceProfile& profile);

/// A file that is damaged beyond its copy is moved aside and counts as none. Its copy taken is said as above.
Result<std::optional<BillingContext>> load_billing_context(Reader reader = Reader::user);
/// No context removes the file.
Result<> persist_billing_context(const std::optional<BillingContext>& context);

} // namespace helmwise
