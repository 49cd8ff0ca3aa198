#include "marketplace/commands.h"

#include "marketplace/queries.h"

namespace helmwise {

void register_marketplace_commands(CommandTable& table) {
    table.async("query_marketplace", query_marketplace, "projectSlug", "portalOrigin");
    table.async("query_client_ticker", query_client_ticker, "portalOrigin");
    table.async("query_registration_reward", query_registration_reward, "portalOrigin");
    table.async("query_client_support", query_client_support, "portalOrigin");
    table.async("query_client_entries", query_client_entries, "portalOrigin");
}

} // namespace helmwise
