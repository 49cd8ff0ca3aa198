#include "base/digest.h"
#include "base/text.h"
#include "client_config/adapters.h"
#include "client_config/connection.h"
#include "client_config/json_config.h"
#include "client_config/saved_connection.h"

#include <ranges>

// Claude Code takes its gateway from the object "env" of settings.json.
namespace helmwise {
namespace {

/// Lists a fingerprint of each value that we wrote, which tells it from one that the user has set since.
constexpr std::string_view managed_variable = "ZARV_MANAGED";
constexpr std::string_view base_url_variable = "ANTHROPIC_BASE_URL";
constexpr std::string_view token_variable = "ANTHROPIC_AUTH_TOKEN";
constexpr std::string_view own_key_variable = "ANTHROPIC_API_KEY";
/// The aliases too, or background requests would ask for a model that the gateway may not have.
constexpr std::array<std::string_view, 4> model_variables{"ANTHROPIC_MODEL", "ANTHROPIC_DEFAULT_OPUS_MODEL",
                                                          "ANTHROPIC_DEFAULT_SONNET_MODEL",
                                                          "ANTHROPIC_DEFAULT_HAIKU_MODEL"};
/// A variable of the user's that is in our way waits under its name with this in front.
constexpr std::string_view saved_prefix = "ZARV_SAVED_";
/// One that must not come back stays in the file, without effect, under its name with this in front.
constexpr std::string_view retired_prefix = "ZARV_OLD_";

/// What earlier releases wrote: not yet the empty key.
bool was_set_by_us_before(std::string_view name) {
    return name == base_url_variable || name == token_variable || std::ranges::count(model_variables, name) > 0;
}

/// A key of the user's, in the file or in their environment, would be sent to the gateway along with ours: one in the
/// file is set aside, and our empty one keeps that of the environment back.
bool is_set_by_us(std::string_view name) {
    return was_set_by_us_before(name) || name == own_key_variable;
}

std::string fingerprint(std::string_view name, const Json& value) {
    return sha256_hex(fmt::format("{}={}", name, value.compact())).substr(0, 8);
}

/// Earlier releases listed no fingerprints, only "1".
bool has_our_value(const Json& env, std::string_view name) {
    const auto written = text_or_empty(env[managed_variable]);
    return env.find(name) && ((written == "1" && was_set_by_us_before(name)) ||
                              (is_set_by_us(name) && written.contains(fingerprint(name, env[name]))));
}

/// Whether the file itself tells which values are ours: the list holds a fingerprint of each value that we wrote, which
/// in files of the last release, without the empty key, are six. Emptied, "0", or short of one, it tells nothing.
bool lists_our_values(const Json& env) {
    const auto written = text_or_empty(env[managed_variable]);
    const auto fingerprints = std::ranges::count_if(split_at_white_space(written), [](std::string_view word) {
        return word.size() == 8 && std::ranges::all_of(word, is_hex_digit);
    });
    const bool with_empty_key = written.contains(fingerprint(own_key_variable, Json("")));
    return written == "1" || fingerprints >= std::ssize(model_variables) + (with_empty_key ? 3 : 2);
}

/// In the order in which they are written.
std::vector<std::pair<std::string_view, std::string>> our_values(const ServiceDevovurion& connection) {
    std::vector<std::pair<std::string_view, std::string>> values{{base_url_variable, gateway_root(connection.api_base)},
                                                                 {token_variable, connection.api_key},
                                                                 {own_key_variable, ""}};
    for (const auto name : model_variables)
        values.emplace_back(name, connection.model);
    return values;
}

std::string fingerprints_of(const ServiceDevovurion& connection) {
    std::vector<std::string> written;
    for (const auto& [name, value] : our_values(connection))
        written.push_back(fingerprint(name, Json(value)));
    return join(written, " ");
}

/// Where every value but the empty key is still what the last connection writes, all of them are ours, whatever has
/// become of the list. A file of an earlier release has no empty key.
Json with_our_values_recognised(Json settings, const std::optional<ServiceDevovurion>& last) {
    auto* env = settings.find("env");
    if (!last || !env || !env->object() || !std::ranges::all_of(our_values(*last), [&](const auto& value) {
            return value.first == own_key_variable || (*env)[value.first] == Json(value.second);
        }))
        return settings;
    const auto written = text_or_empty((*env)[managed_variable]);
    env->set(managed_variable,
             written == "1" ? fingerprints_of(*last) : fmt::format("{} {}", written, fingerprints_of(*last)));
    return settings;
}

/// A file that does not tell which values are ours, where we have written all the same: what was set aside, the
/// emptied list or the last connection's address shows that.
bool holds_unrecognised_values(const Json& env, const std::optional<ServiceDevovurion>& last) {
    return !lists_our_values(env) &&
           (env.find(managed_variable) || (last && env[base_url_variable] == gateway_root(last->api_base)) ||
            std::ranges::any_of(*env.object(),
                                [](const Json::Member& variable) { return variable.first.starts_with(saved_prefix); }));
}

Result<Json> env_of(const Json& settings) {
    if (!settings.object() || !(settings["env"].is_null() || settings["env"].object()))
        return fail("它的内容和其中的 env 都应当是 JSON 对象");
    return settings["env"].object() ? settings["env"] : Json::Object{};
}

bool has_users_value(const Json& env, std::string_view name) {
    return env.find(name) && !has_our_value(env, name);
}

/// A token that the user has set beside our address keeps that address, or it would be sent to another.
bool address_stays(const Json& env) {
    return has_our_value(env, base_url_variable) && has_users_value(env, token_variable);
}

/// Whether the user has since chosen another address than the one set aside. Without any, that is Anthropic's.
bool has_moved(const Json& env) {
    const bool chosen = env.find(base_url_variable)
                            ? has_users_value(env, base_url_variable) || address_stays(env)
                            : has_users_value(env, token_variable) || has_users_value(env, own_key_variable);
    return chosen && env[base_url_variable] != env[fmt::format("{}{}", saved_prefix, base_url_variable)];
}

/// A variable that the user has set meanwhile keeps that value, and its old one is then only in the backups.
void bring_back_saved(Json& env) {
    // Backwards, because of a repeated name the last counts.
    for (auto& [name, value] : *env.object() | std::views::reverse)
        if (name.starts_with(saved_prefix) && !env.find(name.substr(saved_prefix.size())))
            name.erase(0, saved_prefix.size());
    std::erase_if(*env.object(), [](const Json::Member& variable) { return variable.first.starts_with(saved_prefix); });
}

/// So that no credential meets an address that it was not meant for.
void retire_saved_connection(Json& env) {
    for (const auto name : {base_url_variable, token_variable, own_key_variable}) {
        const auto saved = fmt::format("{}{}", saved_prefix, name);
        if (const auto value = env[saved]; env.erase(saved))
            env.set(fmt::format("{}{}", retired_prefix, name), value);
    }
}

Result<Json> users_own_env(const Json& settings) {
    const auto original = TRY(env_of(settings));
    auto env = original;
    std::erase_if(*env.object(), [&](const Json::Member& variable) {
        const auto& name = variable.first;
        return name == managed_variable ||
               (has_our_value(original, name) && !(name == base_url_variable && address_stays(original)));
    });
    if (has_moved(original))
        retire_saved_connection(env);
    bring_back_saved(env);
    // Where our address stays, so does what keeps a key of the user's environment from being sent there.
    if (address_stays(original) && has_our_value(original, own_key_variable) && !env.find(own_key_variable))
        env.set(own_key_variable, "");
    return env;
}

Result<> remove_our_variables(Json& settings) {
    const auto env = TRY(users_own_env(settings));
    if (settings["env"].find(managed_variable) && settings.set("env", env).object()->empty())
        settings.erase("env");
    return {};
}

Result<> add_our_variables(Json& settings, const ServiceDevovurion& connection) {
    auto& env = settings.set("env", TRY(users_own_env(settings)));
    for (auto& [name, value] : *env.object())
        if (is_set_by_us(name))
            name.insert(0, saved_prefix);

    for (const auto& [name, value] : our_values(connection))
        env.set(name, value);
    env.set(managed_variable, fingerprints_of(connection));
    return {};
}

class ClaudeCodeAdapter final : public ClientConfigAdapter {
public:
    using ClientConfigAdapter::ClientConfigAdapter;

    Result<std::optional<ConfiguredGateway>> read_config_state() const override {
        const auto env =
            TRY(naming_the_file(env_of(TRY(settings_in(TRY(read_config()).value_or(""), last_connection())))));
        if (!has_our_value(env, base_url_variable) || !has_our_value(env, token_variable))
            return std::nullopt;
        return ConfiguredGateway{
            .api_base = text_or_empty(env[base_url_variable]) + "/v1",
            .model = text_or_empty(env[model_variables[0]]),
            .api_key = text_or_empty(env[token_variable]),
            .receives_environment_key = !env.find(own_key_variable),
        };
    }

    Result<ClientChange> plan_apply(const ServiceDevovurion& connection) const override {
        const auto last = last_connection();
        const auto add = [&](Json& settings) -> Result<> {
            settings = with_our_values_recognised(std::move(settings), last);
            if (holds_unrecognised_values(TRY(env_of(settings)), last))
                return fail(
                    "其中的网关设置缺少本程序记下的 ZARV_MANAGED 指纹，又和最近保存的连接对不上，无法确认哪些是本程序写入的。请先在 settings.json 中自行删除不再需要的 ANTHROPIC_ 开头的网关设置和 ZARV_MANAGED（如有），并把 ZARV_SAVED_ 开头的项（如有）改回原名，再连接。");
            return add_our_variables(settings, connection);
        };
        return plan([&](std::string_view text) { return edit_json_config(text, add); }, {});
    }

    Result<ClientChange> plan_clear() const override {
        const auto last = last_connection();
        const auto remove = [&](Json& settings) -> Result<> {
            settings = with_our_values_recognised(std::move(settings), last);
            if (holds_unrecognised_values(TRY(env_of(settings)), last))
                return fail(
                    "其中的网关设置缺少本程序记下的 ZARV_MANAGED 指纹，又和最近保存的连接对不上，无法确认哪些是本程序写入的，Claude Code 可能仍在使用网关。如不需要，请在 settings.json 中自行删除 ANTHROPIC_ 开头的网关设置和 ZARV_MANAGED（如有），并把 ZARV_SAVED_ 开头的项（如有）改回原名。");
            return remove_our_variables(settings);
        };
        auto change = TRY(plan([&](std::string_view text) { return edit_json_config(text, remove); }, {}));
        const auto env = TRY(naming_the_file(env_of(TRY(settings_in(change.before.value_or(""), last)))));
        if (address_stays(env))
            change.actions.emplace_back(
                "已移除其余网关配置。Key 是你自己改过的，所以它和网关地址都保留了，Claude Code 仍会使用这个网关；如不需要，请在 settings.json 中删除 ANTHROPIC_BASE_URL、ANTHROPIC_AUTH_TOKEN 和为空的 ANTHROPIC_API_KEY（如有）。");
        else if (!env.find(managed_variable))
            change.actions.emplace_back("settings.json 里没有找到本程序写入的网关配置，没有做任何改动。");
        return change;
    }

private:
    /// A saved connection that cannot be read only recognises nothing.
    static std::optional<ServiceDevovurion> last_connection() {
        auto last = load_saved_connection_for_client();
        return last ? std::move(*last) : std::nullopt;
    }

    Result<Json> settings_in(std::string_view text, const std::optional<ServiceDevovurion>& last) const {
        return with_our_values_recognised(TRY(naming_the_file(parse_json_config(text))), last);
    }
};

} // namespace

std::unique_ptr<ClientConfigAdapter> new_claude_code_adapter(ClientPaths paths) {
    return std::make_unique<ClaudeCodeAdapter>(ClientKind::claude_code, std::move(paths));
}

} // namespace helmwise
