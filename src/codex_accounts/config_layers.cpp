#include "codex_accounts/config_layers.h"

#include "base/text.h"
#include "base/toml.h"
#include "base/toml_statements.h"
#include "base/url.h"
#include "codex_accounts/account_switch.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "settings/settings.h"
#include "storage/atomic_file.h"
#include "storage/user_folders.h"

#include <set>

namespace helmwise {
namespace {

using Rank = CodexConfigLayer::Rank;

/// Of the ChatGPT services and the token service, which are OpenAI's own.
bool is_openais(std::string_view address) {
    const auto url = Url::parse(address);
    if (!url || url->scheme != "https" || url->has_credentials)
        return false;
    return std::ranges::any_of(std::initializer_list<std::string_view>{"openai.com", "chatgpt.com"},
                               [&](std::string_view domain) {
                                   return url->host == domain || url->host.ends_with(fmt::format(".{}", domain));
                               });
}

std::string host_of(std::string_view address) {
    const auto url = Url::parse(address);
    return url && !url->host.empty() ? url->host : "一个无法识别的地址";
}

/// Codex reads these where they are set and not empty, and takes the login's refresh token there.
constexpr std::string_view token_service_variables[] = {"CODEX_REFRESH_TOKEN_URL_OVERRIDE",
                                                        "CODEX_REVOKE_TOKEN_URL_OVERRIDE"};

/// OpenAI's own, or the sign-in service to which this program itself sends the login's tokens.
bool keeps_tokens_with_sign_in_service(std::string_view address) {
    const auto url = Url::parse(address);
    const auto ours = Url::parse(settings::codex_auth_origin());
    return is_openais(address) ||
           (url && ours && url->is_web() && !url->has_credentials && url->origin() == ours->origin());
}

/// Of this process, which the Codex that we start inherits, and of the user, which one that they start does.
Result<std::optional<std::string>> inherited_variable(const platform::UserEnvironment& user, std::string_view name) {
    if (auto value = platform::environment_text(name); value && !value->empty())
        return value;
    auto value = TRY(explain(user.get(name), "读取用户环境变量 {} 失败：{}", name));
    return value && !value->empty() ? value : std::nullopt;
}

/// Codex merges a provider's table member by member, the highest file first.
const CodexConfigLayer* layer_of_member(std::span<const CodexConfigLayer> layers, const std::string& id,
                                        std::string_view member) {
    const auto found = std::ranges::find_if(
        layers, [&](const auto& layer) { return !layer.settings["model_providers"][id][member].is_null(); });
    return found == layers.end() ? nullptr : &*found;
}

/// One that asks for the OpenAI login is handed the ChatGPT tokens, at whatever address it has.
Result<> require_provider_keeps_login(std::span<const CodexConfigLayer> layers, const std::string& id) {
    const auto* asking = layer_of_member(layers, id, "requires_openai_auth");
    if (!asking || asking->settings["model_providers"][id]["requires_openai_auth"] != Json(true))
        return {};
    const auto* addressed = layer_of_member(layers, id, "base_url");
    const auto* address = addressed ? addressed->settings["model_providers"][id]["base_url"].text() : nullptr;
    if (!addressed || (address && is_openais(*address)))
        return {};
    return fail(
        "{} 里的服务商 {} 设了 requires_openai_auth = true，会让 Codex 把 ChatGPT 登录的令牌发给 {}，那不是 OpenAI 自己的服务器。请先删除这一项，或不再让 model_provider 选它，再切换。",
        asking->name, Json(id).compact(), host_of(address ? *address : ""));
}

} // namespace

std::string line_setting(const CodexConfigLayer& layer, std::string_view key) {
    std::size_t number = 1;
    for (const auto& statement : split_toml_statements(without_bom(layer.text))) {
        if (statement.in_table)
            break;
        if (statement.kind == TomlStatement::Kind::assignment && statement.name == std::vector{std::string(key)})
            return fmt::format("第 {} 行的 {}", number,
                               trim(std::string_view(statement.text).substr(0, statement.text.find('\n'))));
        number += static_cast<std::size_t>(std::ranges::count(statement.text, '\n'));
    }
    return fmt::format("里的 {} = {}", key, layer.settings[key].compact());
}

Result<std::vector<CodexConfigLayer>> require_chatgpt_login_allowed(std::string_view user_config,
                                                                    const CodexAccountIdentity* sign_in) {
    auto layers = TRY(read_codex_config_layers(user_config));
    for (const auto& layer : layers) {
        const auto* method = layer.in_force["forced_login_method"].text();
        if (method && equals_ignore_ascii_case(trim(*method), "api"))
            return fail("{} {} 只允许用 API Key 登录 Codex，切换到 ChatGPT 登录不会生效。请先删除这一行，再切换。",
                        layer.name, line_setting(layer, "forced_login_method"));
        TRY(require_login_in_auth_file(layer.in_force, layer.name));
        if (sign_in)
            TRY(require_workspace_allowed(layer.in_force, layer.name, *sign_in));
    }
    return layers;
}

namespace {

/// Of the files as one run of Codex reads them.
Result<> require_layers_keep_tokens(std::span<const CodexConfigLayer> layers) {
    // Another provider has an address of its own, and the login only where it asks for it; the services of ChatGPT
    // get the login with any.
    const auto* provider = layer_setting(layers, "model_provider");
    const bool built_in = !provider || provider->in_force["model_provider"] == "openai";
    if (const auto* id = provider ? provider->in_force["model_provider"].text() : nullptr; id && !built_in)
        TRY(require_provider_keeps_login(layers, *id));
    for (const auto* key : {"openai_base_url", "chatgpt_base_url"}) {
        const auto* layer = layer_setting(layers, key);
        if (!layer || (!built_in && key == std::string_view("openai_base_url")))
            continue;
        const auto* address = layer->in_force[key].text();
        if (!address || !is_openais(*address))
            return fail(
                "{} {} 会让 Codex 把 ChatGPT 登录的令牌发给 {}，那不是 OpenAI 自己的服务器。请先删除这一行，再切换到官方登录。",
                layer->name, line_setting(*layer, key), host_of(address ? *address : ""));
    }
    return {};
}

} // namespace

Result<> require_tokens_kept_with_openai(std::span<const CodexConfigLayer> layers) {
    TRY(require_layers_keep_tokens(layers));
    for (const auto& profile : TRY(with_each_codex_profile(layers)))
        TRY(require_layers_keep_tokens(profile));
    const auto user = TRY(explain(platform::UserEnvironment::open(), "读取用户环境变量失败：{}"));
    for (const auto name : token_service_variables)
        if (const auto address = TRY(inherited_variable(user, name));
            address && !keeps_tokens_with_sign_in_service(*address))
            return fail(
                "环境变量 {} 会让 Codex 把 ChatGPT 登录的令牌发给 {}，那不是 OpenAI 自己的服务器。请先删除这个环境变量，再切换到官方登录。",
                name, host_of(*address));
    return {};
}

} // namespace helmwise
