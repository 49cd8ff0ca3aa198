#include "base/text.h"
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

constexpr std::string_view command_environment = "shell_environment_policy";

/// Whether a file above or below config.toml lists what Codex keeps from its commands: a list of ours in config.toml
/// would replace that list, or turn off its filters.
bool outer_layer_lists_command_environment(std::span<const CodexConfigLayer> layers) {
    return std::ranges::any_of(layers, [](const CodexConfigLayer& layer) {
        const auto& policy = layer.settings[command_environment];
        return layer.rank != CodexConfigLayer::Rank::user && (policy.find("exclude") || policy.find("filters"));
    });
}

/// The highest file that sets this member of the policy.
const CodexConfigLayer* layer_setting_within(std::span<const CodexConfigLayer> layers, std::string_view member) {
    const auto found = std::ranges::find_if(
        layers, [&](const CodexConfigLayer& layer) { return layer.settings[command_environment].find(member); });
    return found == layers.end() ? nullptr : &*found;
}

/// Whether a list names the key: Codex compares names without case.
bool names_key(const Json& policy) {
    const auto* names = policy["exclude"].array();
    const auto* filters = policy["filters"].object();
    return (names && std::ranges::any_of(*names,
                                         [](const Json& name) {
                                             return name.text() &&
                                                    equals_ignore_ascii_case(*name.text(), api_key_variable);
                                         })) ||
           (filters && std::ranges::any_of(*filters, [](const auto& filter) {
                return equals_ignore_ascii_case(filter.first, api_key_variable) && filter.second == "exclude";
            }));
}

/// Codex merges the files key by key, and the highest list decides, where the highest choice of what to inherit
/// hands on anything.
std::optional<std::string> key_reaching_commands(std::span<const CodexConfigLayer> layers) {
    const auto* inheriting = layer_setting_within(layers, "inherit");
    if (inheriting && inheriting->settings[command_environment]["inherit"] == "none")
        return std::nullopt;
    const auto listing = std::ranges::find_if(layers, [](const CodexConfigLayer& layer) {
        const auto& policy = layer.settings[command_environment];
        return policy.find("exclude") || policy.find("filters");
    });
    if (listing != layers.end() && names_key(listing->settings[command_environment]))
        return std::nullopt;
    const auto setting = std::ranges::find_if(
        layers, [](const CodexConfigLayer& layer) { return !layer.settings[command_environment].is_null(); });
    if (setting == layers.end())
        return fmt::format("Codex 运行的命令能读到调用 Key（环境变量 {}），这是旧版本写下的连接。请在完整窗口中点"
                           "“更改连接”，重新连接一次 Codex。",
                           api_key_variable);
    const bool filters = setting->settings[command_environment].find("filters");
    return fmt::format("{0} 里有 shell_environment_policy 的设置，ZARV Route 没有改动它，Codex 运行的命令因此可能读到"
                       "调用 Key（环境变量 {1}）。如不希望这样，请在那里的 {2}。",
                       setting->name, api_key_variable,
                       filters ? fmt::format("filters 里加上 {} = \"exclude\"", api_key_variable)
                               : fmt::format("exclude 里加上 \"{}\"", api_key_variable));
}

class CodexAdapter final : public ClientConfigAdapter {
public:
    using ClientConfigAdapter::ClientConfigAdapter;

    Result<std::optional<ConfiguredGateway>> read_config_state() const override {
        const auto text = TRY(read_config()).value_or("");
        if (!parse_toml(text) && without_clashing_exclusion(text) != text)
            return fail(
                "{} 里另有 shell_environment_policy 的设置，和 ZARV Route 写入的 shell_environment_policy.exclude 重复，Codex 会因此拒绝读取整个文件。请在完整窗口中点“更改连接”，重新连接一次 Codex，或断开连接。",
                adapter_paths().config_path);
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
        std::optional<std::string> key_reaching;
        auto change = TRY(plan(
            [&](std::string_view given) -> Result<std::string> {
                const auto config = without_clashing_exclusion(given);
                const bool outer_lists = outer_layer_lists_command_environment(TRY(read_codex_config_layers(config)));
                auto connected = TRY(with_codex_gateway(config, connection.api_base, connection.model,
                                                        wrote_model(record), !outer_lists));
                TRY(require_outer_layers_keep_gateway(connected, connection.model));
                key_reaching = key_reaching_commands(TRY(read_codex_config_layers(connected)));
                return connected;
            },
            {fmt::format("把模型服务商设为 ZARV Route（{}）", connection.api_base),
             fmt::format("把默认模型设为 {}", connection.model),
             fmt::format("把调用 Key 写入用户环境变量 {}，不写入配置文件", api_key_variable),
             "保留其他设置；原有的模型和服务商选择会在断开连接时恢复"}));
        change.actions.push_back(key_reaching.value_or("不让 Codex 运行的命令读到调用 Key"));
        change.record = RecordChange{record, std::move(written)};
        return change;
    }

    /// While connected: whether the commands that Codex runs can read the key.
    std::optional<std::string> status_notice() const override {
        const auto text = read_config().value_or(std::nullopt).value_or("");
        const auto config = parse_toml(text);
        if (!config || (*config)["model_provider"] != codex_provider_id)
            return std::nullopt;
        const auto layers = read_codex_config_layers(text);
        return layers ? key_reaching_commands(*layers) : std::nullopt;
    }

    Result<ClientChange> plan_clear(Reader reader) const override {
        const auto record = TRY(load_written_record(adapter_kind(), reader));
        auto change =
            TRY(plan([&](std::string_view config) { return without_codex_gateway(config, wrote_model(record)); }, {}));
        auto next = TRY(WrittenRecord::following(record));
        change.record = RecordChange{record, std::move(next)};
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
