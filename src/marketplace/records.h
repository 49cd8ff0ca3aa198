#pragma once

#include "base/record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the portal tells its desktop clients.
namespace helmwise {

struct ClientProductLink {
    std::string id;
    std::string title;
    std::string description;
    std::string price_label;
    std::string image_url;
    std::string url;
    std::string channel = "xianyu";
    std::optional<std::string> target_client;
    std::optional<std::string> project_name;
    bool enabled = true;
    bool show_in_ticker = false;
    bool show_as_card = false;
    std::int32_t position = 0;

    void describe(Fields& fields) {
        fields.required("id", id);
        fields.required("title", title);
        fields.required("description", description);
        fields.required("priceLabel", price_label);
        fields.defaulted("imageUrl", image_url);
        fields.required("url", url);
        fields.defaulted("channel", channel);
        fields.optional("targetClient", target_client);
        fields.optional("projectName", project_name);
        fields.defaulted("enabled", enabled);
        fields.required("showInTicker", show_in_ticker);
        fields.required("showAsCard", show_as_card);
        fields.required("position", position);
    }
};

struct MarketplaceResponse {
    std::vector<ClientProductLink> product_links;

    void describe(Fields& fields) { fields.defaulted("productLinks", product_links); }
};

struct ClientTickerResponse {
    std::string text;

    void describe(Fields& fields) { fields.defaulted("text", text); }
};

struct RegistrationRewardResponse {
    std::uint64_t points = 0;

    void describe(Fields& fields) { fields.required("points", points); }
};

struct ClientSupportGroup {
    std::string label;
    std::string number;

    void describe(Fields& fields) {
        fields.required("label", label);
        fields.required("number", number);
    }
};

struct ClientSupportResponse {
    std::vector<ClientSupportGroup> groups;

    void describe(Fields& fields) { fields.defaulted("groups", groups); }
};

struct ClientEntryVisibility {
    std::string client_id;
    bool visible = false;

    void describe(Fields& fields) {
        fields.required("clientId", client_id);
        fields.required("visible", visible);
    }
};

struct ClientMarketplaceChannels {
    bool personal_shop = false;
    bool xianyu = false;

    void describe(Fields& fields) {
        fields.required("personalShop", personal_shop);
        fields.required("xianyu", xianyu);
    }
};

struct ClientEntriesResponse {
    std::vector<ClientEntryVisibility> entries;
    std::optional<ClientMarketplaceChannels> marketplace_channels;

    void describe(Fields& fields) {
        fields.defaulted("entries", entries);
        fields.defaulted("marketplace_channels", marketplace_channels, left_out);
        fields.written_as("marketplaceChannels");
    }
};

} // namespace helmwise
