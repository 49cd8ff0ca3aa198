#include "base/toml.h"
#include "client_config/adapters.h"
#include "client_config/api_key_variable.h"
#include "client_config/codex_config_text.h"
#include "client_config/json_config.h"

namespace helmwise {
namespace {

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
            [&](std::string_view config) {
                return with_codex_gateway(config, connection.api_base, connection.model, wrote_model(record));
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
