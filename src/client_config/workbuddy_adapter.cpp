#include "base/text.h"
#include "client_config/adapters.h"
#include "client_config/connection.h"
#include "client_config/json_config.h"
#include "client_config/saved_connection.h"

// models.json is either a list of models or an object with "models" and, perhaps, "availableModels".
namespace helmwise {
namespace {

constexpr std::string_view completions_path = "/chat/completions";
/// Marks our entries. It tells ours only where our record is lost, for a user may copy it onto a model of their own.
constexpr std::string_view managed_key = "zarvManaged";
/// The name under which the record keeps an id that stood in "availableModels" before we listed ours.
constexpr std::string_view picker_name = "availableModels";

/// The fields of an entry that we write, but for the mark.
constexpr std::array<std::string_view, 6> written_fields{"id", "name", "vendor", "url", "apiKey", "supportsToolCall"};

/// What tells an entry of ours: each field that we wrote, as we wrote it. WorkBuddy may add fields, and may not keep
/// the mark, which it does not know.
Json written_values(const Json& model) {
    Json::Object values;
    for (const auto field : written_fields)
        if (const auto* value = model.find(field))
            values.emplace_back(field, *value);
    return values;
}

/// Tells ours from the user's: our record, or where that is lost, the mark.
class Ownership {
public:
    explicit Ownership(std::optional<WrittenRecord> record) : record_(std::move(record)) {}

    /// Of each in `models`. An entry of the user's may be like ours in every field, made by hand before we connected
    /// or copied from ours: so no more are ours than we wrote, and of those alike, the first, where we put ours.
    std::vector<bool> ours_among(const Json::Array& models) const {
        std::vector<bool> ours;
        std::vector<std::string> taken;
        for (const auto& model : models) {
            if (!record_) {
                ours.push_back(model[managed_key] == true);
                continue;
            }
            const auto digest = model["id"].text() ? record_->digest(*model["id"].text(), written_values(model)) : "";
            const bool is_ours =
                !digest.empty() && std::ranges::count(record_->written, digest) > std::ranges::count(taken, digest);
            if (is_ours)
                taken.push_back(digest);
            ours.push_back(is_ours);
        }
        return ours;
    }

    /// Whether the user listed the id before we did, so that it stays listed without our model.
    bool was_listed(const Json& id) const { return record_ && record_->has_set_aside(picker_name, id); }

private:
    std::optional<WrittenRecord> record_;
};

Result<Json::Array*> models_in(Json& config) {
    if (config.object() && config["models"].is_null())
        config.set("models", Json::Array{});
    if (auto* models = config.object() ? config.find("models")->array() : config.array())
        return models;
    return fail("其中没有模型列表");
}

/// The picker shows only these ids, unless the list is missing or empty: so it is extended, but never begun.
Json::Array* picker_list_in(Json& config) {
    auto* list = config.find(picker_name);
    return list && list->array() && !list->array()->empty() ? list->array() : nullptr;
}

/// Our ids leave "availableModels" whoever put them there, or WorkBuddy would offer a model that is gone.
Result<> remove_our_models(Json& config, const Ownership& ours) {
    if (config.object() && config["models"].is_null())
        return {};
    auto& models = *TRY(models_in(config));
    const auto is_ours = ours.ours_among(models);
    std::vector<Json> ids;
    Json::Array kept;
    for (std::size_t i = 0; i < models.size(); ++i)
        if (is_ours[i])
            ids.push_back(models[i]["id"]);
        else
            kept.push_back(std::move(models[i]));
    models = std::move(kept);
    if (auto* picker = picker_list_in(config))
        std::erase_if(*picker, [&](const Json& id) {
            return std::ranges::count(ids, id) > 0 && !ours.was_listed(id) &&
                   std::ranges::count(models, id, [](const Json& model) { return model["id"]; }) == 0;
        });
    return {};
}

/// The ids of models that are not ours but call the gateway saved last, as one of ours edited since would.
std::vector<std::string> others_at_the_gateway(const Json& config, const Ownership& ours) {
    const auto last = load_saved_connection_for_client(Reader::background);
    const auto* models = config.object() ? config["models"].array() : config.array();
    if (!last || !*last || !models)
        return {};
    const auto url = (*last)->api_base + std::string(completions_path);
    const auto is_ours = ours.ours_among(*models);
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < models->size(); ++i)
        if (!is_ours[i] && equals_ignore_ascii_case(text_or_empty((*models)[i]["url"]), url))
            ids.push_back(text_or_empty((*models)[i]["id"]));
    return ids;
}

Result<WrittenRecord> add_our_models(Json& config, const ServiceDevovurion& connection, const Ownership& ours,
                                     WrittenRecord written) {
    TRY(remove_our_models(config, ours));
    Json::Array added;
    for (const auto& id : models_with_default_first(connection)) {
        auto& model = added.emplace_back(Json::Object{
            {"id", id},
            {"name", id},
            {"vendor", "ZARV Route"},
            {"url", connection.api_base + std::string(completions_path)},
            {"apiKey", connection.api_key},
            {"supportsToolCall", true},
        });
        model.set(managed_key, true);
        written.add_written(id, written_values(model));
        if (auto* picker = picker_list_in(config)) {
            if (std::ranges::count(*picker, Json(id)) == 0)
                picker->emplace_back(id);
            else
                written.add_set_aside(picker_name, Json(id));
        }
    }
    // Of two entries with one id, WorkBuddy uses the first.
    auto& models = *TRY(models_in(config));
    models.insert(models.begin(), added.begin(), added.end());
    return written;
}

class WorkBuddyAdapter final : public ClientConfigAdapter {
public:
    using ClientConfigAdapter::ClientConfigAdapter;

    Result<std::optional<ConfiguredGateway>> read_config_state() const override {
        auto [config, ours] = TRY(read());
        const auto& models = *TRY(naming_the_file(models_in(config)));
        const auto* picker = picker_list_in(config);
        const auto is_ours = ours.ours_among(models);
        std::vector<const Json*> usable;
        for (std::size_t i = 0; i < models.size(); ++i)
            if (is_ours[i] && (!picker || std::ranges::count(*picker, models[i]["id"]) > 0))
                usable.push_back(&models[i]);
        if (usable.empty())
            return std::nullopt;
        const auto url = text_or_empty((*usable.front())["url"]);
        std::vector<std::string> ids;
        for (const auto* model : usable)
            ids.push_back(text_or_empty((*model)["id"]));
        return ConfiguredGateway{url.substr(0, url.rfind(completions_path)), ids.front(),
                                 text_or_empty((*usable.front())["apiKey"]), ids};
    }

    Result<ClientChange> plan_apply(const ServiceDevovurion& connection) const override {
        const auto record = TRY(load_written_record(adapter_kind()));
        const auto next = TRY(WrittenRecord::following(record));
        WrittenRecord written;
        const auto add = [&](Json& config) -> Result<> {
            written = TRY(add_our_models(config, connection, Ownership(record), next));
            return {};
        };
        auto change = TRY(plan([&](std::string_view text) { return edit_json_config(text, add); },
                               {fmt::format("添加模型：{}", join(models_with_default_first(connection), "、")),
                                fmt::format("为这些模型写入网关地址（{}）和调用 Key", connection.api_base),
                                "保留自己添加的模型和其他设置"}));
        change.record = RecordChange{record, std::move(written)};
        return change;
    }

    Result<ClientChange> plan_clear(Reader reader) const override {
        const auto record = TRY(load_written_record(adapter_kind(), reader));
        std::vector<std::string> left;
        const auto remove = [&](Json& config) {
            left = others_at_the_gateway(config, Ownership(record));
            return remove_our_models(config, Ownership(record));
        };
        auto change = TRY(plan([&](std::string_view text) { return edit_json_config(text, remove); }, {}));
        auto next = TRY(WrittenRecord::following(record));
        change.record = RecordChange{record, std::move(next)};
        // So that no answer says removed while WorkBuddy can still call the gateway.
        if (!left.empty())
            change.actions.push_back(fmt::format(
                "{}models.json 里的模型 {} 也指向网关，它不是本程序写入的（或在连接之后改过），所以没有移除，WorkBuddy 仍可以用它访问网关。如不再使用网关，请删除它。",
                change.after == change.before ? "没有找到本程序写入的模型。" : "已移除本程序写入的模型。",
                join(left, "、")));
        return change;
    }

    /// WorkBuddy refuses a model that a non-empty "availableModels" leaves out, as it does when it begins the list.
    std::optional<std::string> status_notice() const override {
        auto read_back = read();
        if (!read_back)
            return std::nullopt;
        auto& [config, ours] = *read_back;
        const auto models = models_in(config);
        if (!models)
            return std::nullopt;
        const auto is_ours = ours.ours_among(**models);
        // Where none of ours is left, one edited since may still call the gateway.
        if (const auto left = others_at_the_gateway(config, ours);
            !left.empty() && std::ranges::count(is_ours, true) == 0)
            return fmt::format(
                "models.json 里的模型 {} 指向网关，它不是本程序写入的（或在连接之后改过），WorkBuddy 可能仍在用它访问网关。断开不会改动它；如不再使用网关，请删除它。",
                join(left, "、"));
        const auto* picker = picker_list_in(config);
        if (!picker)
            return std::nullopt;
        std::vector<std::string> left_out;
        for (std::size_t i = 0; i < (*models)->size(); ++i)
            if (is_ours[i] && std::ranges::count(*picker, (**models)[i]["id"]) == 0)
                left_out.push_back(text_or_empty((**models)[i]["id"]));
        if (left_out.empty())
            return std::nullopt;
        return fmt::format(
            "models.json 的 availableModels 没有列出本程序写入的模型 {}，WorkBuddy 不能使用它们。重新连接会把它们加回这个列表。",
            join(left_out, "、"));
    }

private:
    Result<std::pair<Json, Ownership>> read() const {
        auto config = TRY(naming_the_file(parse_json_config(TRY(read_config()).value_or(""))));
        auto record = TRY(load_written_record(adapter_kind(), Reader::background));
        return std::pair{std::move(config), Ownership(std::move(record))};
    }
};

} // namespace

std::unique_ptr<ClientConfigAdapter> new_workbuddy_adapter(ClientPaths paths) {
    return std::make_unique<WorkBuddyAdapter>(ClientKind::workbuddy, std::move(paths));
}

} // namespace helmwise
