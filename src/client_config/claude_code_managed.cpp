#include "client_config/claude_code_managed.h"

#include "base/text.h"
#include "client_config/claude_code_settings.h"
#include "client_config/connection.h"
#include "client_config/json_config.h"
#include "platform/files.h"
#include "settings/settings.h"
#include "storage/atomic_file.h"

#include <map>

namespace helmwise {
namespace {

/// Any of these asks for a sign-in to Anthropic, and Claude Code then refuses a token for a gateway.
constexpr std::array<std::string_view, 2> sign_in_settings{"forceLoginMethod", "forceLoginOrgUUID"};
/// The providers that Claude Code may use; a gateway is one only where its address is pinned beside the list.
constexpr std::string_view providers_setting = "allowedProviders";
constexpr std::string_view gateway_provider = "customEndpoint";

struct Managed {
    Json value;
    Path file;
};

/// What the managed settings come to, as Claude Code merges them: of each setting and each member of "env", the
/// last file that has it; lists of providers joined.
struct Merged {
    std::map<std::string, Managed, std::less<>> env;
    std::map<std::string, Managed, std::less<>> top;
    std::vector<std::string> providers;
    /// Those that Claude Code cannot read, for which it refuses to start.
    std::vector<std::string> unreadable;

    const Managed* find(const std::map<std::string, Managed, std::less<>>& settings, std::string_view name) const {
        const auto found = settings.find(name);
        return found == settings.end() || found->second.value.is_null() ? nullptr : &found->second;
    }
};

/// managed-settings.json, then the drop-ins beside it in the order of their names. Claude Code passes over hidden
/// ones, those that are not JSON, and folders.
Result<std::vector<Path>> managed_files(const Path& folder) {
    std::vector<Path> files;
    if (platform::path_exists(folder / "managed-settings.json"))
        files.push_back(folder / "managed-settings.json");
    const auto drop_ins = folder / "managed-settings.d";
    if (!platform::path_exists(drop_ins))
        return files;
    auto listed = TRY(explain(platform::list_folder(drop_ins), "读取 {} 失败：{}", drop_ins));
    std::erase_if(listed, [](const Path& file) {
        const auto name = to_text(file.filename());
        return name.starts_with('.') || !name.ends_with(".json") || platform::is_folder(file);
    });
    std::ranges::sort(listed, {}, [](const Path& file) { return to_text(file.filename()); });
    files.insert(files.end(), listed.begin(), listed.end());
    return files;
}

Result<Merged> merged_managed_settings() {
    Merged merged;
    for (const auto& file : TRY(managed_files(to_path(settings::claude_code_managed_folder())))) {
        const auto text = read_file_if_present(file);
        const auto settings = text ? parse_json_config(text->value_or("")) : Result<Json>(fail("{}", text.error()));
        if (!settings || !settings->object()) {
            merged.unreadable.push_back(to_text(file));
            continue;
        }
        for (const auto& [name, value] : *settings->object()) {
            if (name == "env" && value.object())
                for (const auto& [variable, set] : *value.object())
                    merged.env.insert_or_assign(variable, Managed{set, file});
            else
                merged.top.insert_or_assign(name, Managed{value, file});
            if (name == providers_setting && value.array())
                std::ranges::transform(*value.array(), std::back_inserter(merged.providers), text_or_empty);
        }
    }
    return merged;
}

/// Claude Code reads a number as its digits.
std::string text_of(const Json& value) {
    return value.text() ? *value.text() : value.compact();
}

std::string named(const Managed& setting, std::string_view name) {
    return fmt::format("{} 里的 {}", setting.file, name);
}

} // namespace

std::optional<std::string> managed_settings_in_our_way(std::string_view gateway_root_address, std::string_view token) {
    const auto merged = merged_managed_settings();
    if (!merged)
        return fmt::format("没法确认管理员为 Claude Code 设下的托管设置：{}。", merged.error());

    // What sends the gateway a credential or header of theirs, and what takes Claude Code away from it.
    std::vector<std::string> credentials, away;
    const auto env = [&](std::string_view name) { return merged->find(merged->env, name); };
    const auto top = [&](std::string_view name) { return merged->find(merged->top, name); };
    const auto is_ours = [&](const Managed& address) {
        return equals_ignore_ascii_case(gateway_root(strip_end(text_of(address.value), "/")), gateway_root_address);
    };
    if (const auto* address = env("ANTHROPIC_BASE_URL"); address && !is_ours(*address))
        away.push_back(named(*address, "env.ANTHROPIC_BASE_URL"));
    if (const auto* theirs = env("ANTHROPIC_AUTH_TOKEN"); theirs && text_of(theirs->value) != token)
        (text_of(theirs->value).empty() ? away : credentials).push_back(named(*theirs, "env.ANTHROPIC_AUTH_TOKEN"));
    for (const auto name : {"ANTHROPIC_API_KEY", "ANTHROPIC_CUSTOM_HEADERS"})
        if (const auto* theirs = env(name); theirs && !trim(text_of(theirs->value)).empty())
            credentials.push_back(named(*theirs, fmt::format("env.{}", name)));
    for (const auto name : claude_code_helper_settings)
        if (const auto* helper = top(name); helper && !trim(text_of(helper->value)).empty())
            credentials.push_back(named(*helper, name));
    for (const auto name : claude_code_provider_switches)
        if (const auto* on = env(name); on && is_switched_on(on->value))
            away.push_back(named(*on, fmt::format("env.{}", name)));
    for (const auto name : sign_in_settings)
        if (const auto* sign_in = top(name))
            away.push_back(named(*sign_in, name));
    // A pinned address that is not ours is named above.
    if (const auto* providers = top(providers_setting);
        providers && (std::ranges::count(merged->providers, gateway_provider) == 0 || !env("ANTHROPIC_BASE_URL")))
        away.push_back(named(*providers, providers_setting));

    std::vector<std::string> effects;
    if (!credentials.empty())
        effects.push_back(fmt::format("{} 会让 Claude Code 把公司的凭据或请求头一起发给网关", join(credentials, "、")));
    if (!away.empty())
        effects.push_back(fmt::format("{} 会让 Claude Code 不再访问网关", join(away, "、")));
    if (!merged->unreadable.empty())
        effects.push_back(
            fmt::format("{} 不是有效的 JSON 对象，Claude Code 会因此拒绝启动", join(merged->unreadable, "、")));
    if (effects.empty())
        return std::nullopt;
    return fmt::format(
        "管理员为 Claude Code 设下的托管设置优先于 settings.json，本程序改不了它们：{}。请联系管理员修改这些设置。",
        join(effects, "；"));
}

} // namespace helmwise
