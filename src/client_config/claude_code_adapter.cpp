#include "client_config/adapters.h"
#include "client_config/connection.h"
#include "client_config/json_config.h"

// Claude Code takes its gateway from the object "env" of settings.json.
namespace helmwise {
namespace {

constexpr std::string_view managed_variable = "ZARV_MANAGED";
constexpr std::string_view base_url_variable = "ANTHROPIC_BASE_URL";
constexpr std::string_view token_variable = "ANTHROPIC_AUTH_TOKEN";
/// The aliases too, or background requests would ask for a model that the gateway may not have.
constexpr std::array<std::string_view, 4> model_variables{"ANTHROPIC_MODEL", "ANTHROPIC_DEFAULT_OPUS_MODEL",
                                                          "ANTHROPIC_DEFAULT_SONNET_MODEL",
                                                          "ANTHROPIC_DEFAULT_HAIKU_MODEL"};
/// A variable of the user's that is in our way waits under its name with this in front.
constexpr std::string_view saved_prefix = "ZARV_SAVED_";

bool is_set_by_us(std::string_view name) {
    return name == managed_variable || name == base_url_variable || name == token_variable ||
           std::ranges::count(model_variables, name) > 0;
}

/// The user's own Anthropic key would be sent to the gateway along with ours.
bool is_in_our_way(std::string_view name) {
    return is_set_by_us(name) || name == "ANTHROPIC_API_KEY";
}

Result<> remove_our_variables(Json& settings) {
    if (!settings.object() || !(settings["env"].is_null() || settings["env"].object()))
        return fail("它的内容和其中的 env 都应当是 JSON 对象");
    if (!settings["env"].find(managed_variable))
        return {};

    auto& env = *settings.find("env");
    std::erase_if(*env.object(), [](const Json::Member& variable) { return is_set_by_us(variable.first); });
    for (auto& [name, value] : *env.object())
        if (name.starts_with(saved_prefix) && !env.find(name.substr(saved_prefix.size())))
            name.erase(0, saved_prefix.size());
    if (env.object()->empty())
        settings.erase("env");
    return {};
}

Result<> add_our_variables(Json& settings, const ServiceDevovurion& connection) {
    TRY(remove_our_variables(settings));
    auto& env = settings["env"].object() ? *settings.find("env") : settings.set("env", Json::Object{});
    for (auto& [name, value] : *env.object())
        if (is_in_our_way(name))
            name.insert(0, saved_prefix);

    env.set(base_url_variable, gateway_root(connection.api_base));
    env.set(token_variable, connection.api_key);
    for (const auto name : model_variables)
        env.set(name, connection.model);
    env.set(managed_variable, "1");
    return {};
}

class ClaudeCodeAdapter final : public ClientConfigAdapter {
public:
    using ClientConfigAdapter::ClientConfigAdapter;

    Result<std::optional<ConfiguredGateway>> read_config_state() const override {
        const auto settings = TRY(naming_the_file(parse_json_config(TRY(read_config()).value_or(""))));
        const auto& env = settings["env"];
        if (!env.find(managed_variable))
            return std::nullopt;
        return ConfiguredGateway{text_or_empty(env[base_url_variable]) + "/v1", text_or_empty(env[model_variables[0]]),
                                 text_or_empty(env[token_variable])};
    }

    Result<ClientChange> plan_apply(const ServiceDevovurion& connection) const override {
        const auto add = [&](Json& settings) { return add_our_variables(settings, connection); };
        return plan([&](std::string_view text) { return edit_json_config(text, add); }, {});
    }

    Result<ClientChange> plan_clear() const override {
        return plan([](std::string_view text) { return edit_json_config(text, remove_our_variables); }, {});
    }
};

} // namespace

std::unique_ptr<ClientConfigAdapter> new_claude_code_adapter(ClientPaths paths) {
    return std::make_unique<ClaudeCodeAdapter>(ClientKind::claude_code, std::move(paths));
}

} // namespace helmwise
