#include "base/text.h"
#include "client_config/adapters.h"
#include "client_config/connection.h"
#include "client_config/json_config.h"

// models.json is either a list of models or an object with "models" and, perhaps, "availableModels".
namespace helmwise {
namespace {

constexpr std::string_view completions_path = "/chat/completions";
/// Marks our entries, and those among them whose id we added to "availableModels".
constexpr std::string_view managed_key = "zarvManaged";
constexpr std::string_view listed_key = "zarvListed";

bool is_ours(const Json& model) {
    return model[managed_key] == true;
}

Result<Json::Array*> models_in(Json& config) {
    if (config.object() && config["models"].is_null())
        config.set("models", Json::Array{});
    if (auto* models = config.object() ? config.find("models")->array() : config.array())
        return models;
    return fail("其中没有模型列表");
}

/// The picker shows only these ids, unless the list is missing or empty: so it is extended, but never begun.
Json::Array* picker_list_in(Json& config) {
    auto* list = config.find("availableModels");
    return list && list->array() && !list->array()->empty() ? list->array() : nullptr;
}

Result<> remove_our_models(Json& config) {
    if (config.object() && config["models"].is_null())
        return {};
    auto& models = *TRY(models_in(config));
    if (auto* picker = picker_list_in(config))
        for (const auto& model : models)
            if (is_ours(model) && model[listed_key] == true)
                std::erase(*picker, model["id"]);
    std::erase_if(models, is_ours);
    return {};
}

Result<> add_our_models(Json& config, const ServiceDevovurion& connection) {
    TRY(remove_our_models(config));
    Json::Array ours;
    for (const auto& id : models_with_default_first(connection)) {
        auto& model = ours.emplace_back(Json::Object{
            {"id", id},
            {"name", id},
            {"vendor", "ZARV Route"},
            {"url", connection.api_base + std::string(completions_path)},
            {"apiKey", connection.api_key},
            {"supportsToolCall", true},
        });
        model.set(managed_key, true);
        if (auto* picker = picker_list_in(config); picker && std::ranges::count(*picker, Json(id)) == 0) {
            picker->emplace_back(id);
            model.set(listed_key, true);
        }
    }
    // Of two entries with one id, WorkBuddy uses the first.
    auto& models = *TRY(models_in(config));
    models.insert(models.begin(), ours.begin(), ours.end());
    return {};
}

class WorkBuddyAdapter final : public ClientConfigAdapter {
public:
    using ClientConfigAdapter::ClientConfigAdapter;

    Result<std::optional<ConfiguredGateway>> read_config_state() const override {
        auto config = TRY(naming_the_file(parse_json_config(TRY(read_config()).value_or(""))));
        const auto& models = *TRY(naming_the_file(models_in(config)));
        const auto model = std::ranges::find_if(models, is_ours);
        if (model == models.end())
            return std::nullopt;
        const auto url = text_or_empty((*model)["url"]);
        std::vector<std::string> ids;
        for (const auto& each : models)
            if (is_ours(each))
                ids.push_back(text_or_empty(each["id"]));
        return ConfiguredGateway{url.substr(0, url.rfind(completions_path)), ids.front(),
                                 text_or_empty((*model)["apiKey"]), ids};
    }

    Result<ClientChange> plan_apply(const ServiceDevovurion& connection) const override {
        const auto add = [&](Json& config) { return add_our_models(config, connection); };
        return plan([&](std::string_view text) { return edit_json_config(text, add); },
                    {fmt::format("添加模型：{}", join(models_with_default_first(connection), "、")),
                     fmt::format("为这些模型写入网关地址（{}）和调用 Key", connection.api_base),
                     "保留自己添加的模型和其他设置"});
    }

    Result<ClientChange> plan_clear() const override {
        return plan([](std::string_view text) { return edit_json_config(text, remove_our_models); }, {});
    }
};

} // namespace

std::unique_ptr<ClientConfigAdapter> new_workbuddy_adapter(ClientPaths paths) {
    return std::make_unique<WorkBuddyAdapter>(ClientKind::workbuddy, std::move(paths));
}

} // namespace helmwise
