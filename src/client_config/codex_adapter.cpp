#include "base/toml.h"
#include "client_config/adapters.h"
#include "client_config/api_key_variable.h"
#include "client_config/codex_config_text.h"
#include "client_config/json_config.h"
#include "codex_accounts/config_layers.h"

namespace helmwise {
namespace {

/// Refuses what another file of Codex's does to a connection: make Codex refuse its settings, add to our provider,
/// or, above config.toml, select another provider or model.
Result<> require_outer_layers_keep_gateway(std::string_view config, std::string_view model) {
    using enum CodexConfigLayer::Rank;
    const auto layers = TRY(read_codex_config_layers(config));
    for (const auto& layer : layers) {
        if (layer.rank == user)
            continue;
        if (const auto line = line_that_codex_refuses(layer.text))
            return fail("{} {}", layer.name, *line);
        if (!layer.settings["model_providers"][codex_provider_id].is_null())
            return fail(
                "{} 里也有服务商 {} 的设置，Codex 会把它们和我们写入的合在一起用。请先删除那里的 model_providers.{}，再连接。",
                layer.name, codex_provider_id, codex_provider_id);
    }
    for (const auto& [key, ours] :
         {std::pair<std::string_view, std::string_view>{"model_provider", codex_provider_id}, {"model", model}}) {
        const auto* layer = layer_setting(layers, key);
        if (layer && layer->rank == managed && layer->in_force[key] != ours)
            return fail(
                "{} {} 优先于你的 config.toml，Codex 不会照 ZARV Route 的连接去用。请先删除这一行（需要管理员权限），再连接。",
                layer->name, line_setting(*layer, key));
    }
    return {};
}

class CodexAdapter final : public ClientConfigAdapter {
public:
    using ClientConfigAdapter::ClientConfigAdapter;

    Result<std::optional<ConfiguredGateway>> read_config_state() const override {
        const auto text = TRY(read_config()).value_or("");
        const auto config = TRY(naming_the_file(parse_toml(text)));
        if (const auto line = line_that_codex_refuses(text))
            return fail("{} {}", adapter_paths().config_path, *line);
        if (const auto table = table_holding_our_gateway(config))
            return fail(
                "{} 里的 ZARV Route 设置位于 [{}] 表下，Codex 不会把它当作默认服务商，还可能因此无法读取这个表。",
                adapter_paths().config_path, *table);
        if (config["model_provider"] != codex_provider_id)
            return std::nullopt;
        TRY(require_outer_layers_keep_gateway(text, text_or_empty(config["model"])));
        return ConfiguredGateway{text_or_empty(config["model_providers"][codex_provider_id]["base_url"]),
                                 text_or_empty(config["model"])};
    }

    /// The model is what the record holds: the block's markers tell where ours stand, and Codex, picking only a
    /// provider, leaves our model there.
    Result<ClientChange> plan_apply(const ServiceDevovurion& connection) const override {
        const auto record = TRY(load_written_record(adapter_kind()));
        auto written = TRY(WrittenRecord::following(record));
        written.add_written("model", connection.model);
        auto change = TRY(plan(
            [&](std::string_view config) -> Result<std::string> {
                auto connected =
                    TRY(with_codex_gateway(config, connection.api_base, connection.model, wrote_model(record)));
                TRY(require_outer_layers_keep_gateway(connected, connection.model));
                return connected;
            },
            {fmt::format("把模型服务商设为 ZARV Route（{}）", connection.api_base),
             fmt::format("把默认模型设为 {}", connection.model),
             fmt::format("把调用 Key 写入用户环境变量 {}，不写入配置文件", api_key_variable),
             "保留其他设置；原有的模型和服务商选择会在断开连接时恢复"}));
        change.record = RecordChange{record, std::move(written)};
        return change;
    }

    Result<ClientChange> plan_clear() const override {
        const auto record = TRY(load_written_record(adapter_kind()));
        auto change =
            TRY(plan([&](std::string_view config) { return without_codex_gateway(config, wrote_model(record)); }, {}));
        change.record = RecordChange{record, TRY(WrittenRecord::following(record))};
        return change;
    }

private:
    static WroteModel wrote_model(const std::optional<WrittenRecord>& record) {
        if (!record)
            return {};
        return [record = *record](const Json& model) { return record.wrote("model", model); };
    }
};

} // namespace

std::unique_ptr<ClientConfigAdapter> new_codex_adapter(ClientPaths paths) {
    return std::make_unique<CodexAdapter>(ClientKind::codex, std::move(paths));
}

} // namespace helmwise
