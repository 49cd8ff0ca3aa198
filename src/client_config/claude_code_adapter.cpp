#include "base/digest.h"
#include "base/text.h"
#include "client_config/adapters.h"
#include "client_config/claude_code_managed.h"
#include "client_config/claude_code_settings.h"
#include "client_config/connection.h"
#include "client_config/json_config.h"
#include "client_config/saved_connection.h"
#include "platform/files.h"
#include "storage/atomic_file.h"
#include "storage/user_folders.h"

#include <ranges>

// Claude Code takes its gateway from the object "env" of settings.json. While it is connected, only our connection
// reaches the gateway: what of the user's would add a credential or take Claude Code elsewhere is set aside in the
// same file, out of "env", and comes back on disconnecting.
namespace helmwise {
namespace {

/// Lists a fingerprint of each value that we wrote. It tells ours only where our record is lost.
constexpr std::string_view managed_variable = "ZARV_MANAGED";
constexpr std::string_view base_url_variable = "ANTHROPIC_BASE_URL";
constexpr std::string_view token_variable = "ANTHROPIC_AUTH_TOKEN";
constexpr std::string_view own_key_variable = "ANTHROPIC_API_KEY";
/// The aliases too, or background requests would ask for a model that the gateway may not have.
constexpr std::array<std::string_view, 4> model_variables{"ANTHROPIC_MODEL", "ANTHROPIC_DEFAULT_OPUS_MODEL",
                                                          "ANTHROPIC_DEFAULT_SONNET_MODEL",
                                                          "ANTHROPIC_DEFAULT_HAIKU_MODEL"};
/// Headers that go with every request, and the switches to a cloud of the user's or to another provider. Like the key,
/// each is written empty, which Claude Code takes for unset, so that one in the user's environment is kept back too.
constexpr auto kept_back_variables = [] {
    std::array<std::string_view, 1 + claude_code_provider_switches.size()> names{"ANTHROPIC_CUSTOM_HEADERS"};
    std::ranges::copy(claude_code_provider_switches, names.begin() + 1);
    return names;
}();
/// They are only ever moved: a null there makes Claude Code refuse the whole file, our "env" with it.
constexpr auto& helper_settings = claude_code_helper_settings;
/// The user's model waits aside too, though our ANTHROPIC_MODEL overrides it meanwhile: the first start of a Claude
/// Code new to this profile rewrites "opus", and the ids of older Opus models, to this while our aliases are set.
constexpr std::string_view model_setting = "model";
constexpr std::string_view rewritten_opus = "opus[1m]";
/// A setting of the user's that is in our way waits under its name with this in front, at the top level of the file
/// wherever it stood: Claude Code hands all of "env" to every command, hook and MCP server that it starts, but neither
/// reads nor sends an unknown setting. Earlier releases left those of "env" in "env".
constexpr std::string_view saved_prefix = "ZARV_SAVED_";
/// One that must not come back stays there, without effect, under its name with this in front.
constexpr std::string_view retired_prefix = "ZARV_OLD_";

/// What earlier releases wrote: not yet the empty values.
bool was_set_by_us_before(std::string_view name) {
    return name == base_url_variable || name == token_variable || std::ranges::count(model_variables, name) > 0;
}

bool is_set_by_us(std::string_view name) {
    return was_set_by_us_before(name) || name == own_key_variable || std::ranges::count(kept_back_variables, name) > 0;
}

bool is_helper_setting(std::string_view name) {
    return std::ranges::count(helper_settings, name) > 0;
}

bool waits_at_the_top(std::string_view name) {
    return is_helper_setting(name) || name == model_setting;
}

/// A model of the user's comes back even where they have chosen another address since; what belongs to a connection
/// does not.
bool belongs_to_a_connection(std::string_view name) {
    return std::ranges::count(model_variables, name) == 0 && name != model_setting;
}

/// The name that a setting of the user's had before we set it aside or retired it, if `name` is such a one's.
std::optional<std::string_view> original_of(std::string_view name) {
    for (const auto prefix : {saved_prefix, retired_prefix})
        if (name.starts_with(prefix))
            return name.substr(prefix.size());
    return std::nullopt;
}

/// What earlier releases set aside or retired within "env", where Claude Code hands it on.
bool is_set_aside_in_env(const Json::Member& variable) {
    const auto original = original_of(variable.first);
    return original && is_set_by_us(*original);
}

std::vector<std::string> set_aside_in_env(const Json& env) {
    std::vector<std::string> names;
    for (const auto& variable : *env.object())
        if (is_set_aside_in_env(variable) && std::ranges::count(names, variable.first) == 0)
            names.push_back(variable.first);
    return names;
}

std::string fingerprint(std::string_view name, const Json& value) {
    return sha256_hex(fmt::format("{}={}", name, value.compact())).substr(0, 8);
}

std::string with_prefix(std::string_view prefix, std::string_view name) {
    return fmt::format("{}{}", prefix, name);
}

/// Tells ours from the user's: our record, or where that is lost, the file's list.
class Ownership {
public:
    Ownership(std::optional<WrittenRecord> record, const Json& env)
        : record_(std::move(record)), list_(text_or_empty(env[managed_variable])) {}

    /// Earlier releases listed no fingerprints, only "1". An empty value beside a list, the key's among them, is taken
    /// for ours even where it is not listed: it only keeps the user's environment back, and what of theirs stood under
    /// that name was set aside.
    bool wrote(const Json::Member& variable) const {
        const auto& [name, value] = variable;
        if (!is_set_by_us(name))
            return false;
        if (record_)
            return record_->wrote(name, value);
        return (list_ == "1" && was_set_by_us_before(name)) ||
               (!list_.empty() && !was_set_by_us_before(name) && value == Json("")) ||
               std::ranges::count(split_at_white_space(list_), fingerprint(name, value)) > 0;
    }

    /// Whether a value under the saved name is one that we set aside. Without a record, any is beside our list; without
    /// either, it is the user's own, and stays as it is.
    bool set_aside(std::string_view name, const Json& value) const {
        return record_ ? record_->has_set_aside(name, value) : !list_.empty();
    }

    /// Whether the user has put back by hand what we set aside.
    bool was_set_aside(std::string_view name, const Json& value) const {
        return record_ && record_->has_set_aside(name, value);
    }

private:
    std::optional<WrittenRecord> record_;
    std::string list_;
};

Result<Json> env_of(const Json& settings) {
    if (!settings.object() || !(settings["env"].is_null() || settings["env"].object()))
        return fail("它的内容和其中的 env 都应当是 JSON 对象");
    return settings["env"].object() ? settings["env"] : Json::Object{};
}

bool ours_at(const Json& env, std::string_view name, const Ownership& ours) {
    const auto* value = env.find(name);
    return value && ours.wrote({std::string(name), *value});
}

/// A token that the user has set beside our address, not the one that they had before.
bool is_renewed_token(const Json::Member& variable, const Ownership& ours) {
    return variable.first == token_variable && !ours.wrote(variable) &&
           !ours.was_set_aside(variable.first, variable.second);
}

/// What of the user's would add a credential or take Claude Code elsewhere, though connecting sets all of it aside:
/// added by hand since, or left by an earlier release. Of a repeated name, Claude Code takes the last.
std::vector<std::string> users_in_our_way(const Json& settings, const Json& env, const Ownership& ours) {
    std::vector<std::string> names;
    for (const auto name : helper_settings)
        if (settings.find(name))
            names.emplace_back(name);
    const auto is_users = [&](std::string_view name) {
        const auto* value = env.find(name);
        return value && !ours.wrote({std::string(name), *value});
    };
    if (is_users(own_key_variable))
        names.emplace_back(own_key_variable);
    // A switch that is off takes Claude Code nowhere.
    for (const auto name : kept_back_variables)
        if (is_users(name) &&
            (std::ranges::count(claude_code_provider_switches, name) == 0 || is_switched_on(*env.find(name))))
            names.emplace_back(name);
    return names;
}

bool is_connected(const Json& env, const Ownership& ours) {
    return ours_at(env, base_url_variable, ours) && ours_at(env, token_variable, ours);
}

/// Such a token keeps our address, or it would be sent to another.
bool address_stays(const Json& env, const Ownership& ours) {
    return ours_at(env, base_url_variable, ours) &&
           std::ranges::any_of(*env.object(), [&](const auto& variable) { return is_renewed_token(variable, ours); });
}

/// Whether the user has since chosen another address than the one set aside. Without any, that is Anthropic's.
bool has_moved(const Json& settings, const Json& env, const Ownership& ours) {
    const auto users = [&](std::string_view name) {
        return std::ranges::any_of(*env.object(), [&](const Json::Member& variable) {
            return variable.first == name && !ours.wrote(variable) && !ours.was_set_aside(name, variable.second);
        });
    };
    const bool chosen = env.find(base_url_variable) ? !ours_at(env, base_url_variable, ours)
                                                    : users(token_variable) || users(own_key_variable);
    return chosen && env[base_url_variable] != settings[with_prefix(saved_prefix, base_url_variable)];
}

/// What disconnecting leaves, and what of ours is still in it.
struct Cleared {
    Json settings;
    WrittenRecord left;
    bool address_stays = false;
    bool retired = false;
    /// Whether anything of ours went, and anything set aside came back.
    bool removed = false;
    bool restored = false;
    /// What an earlier release left in "env" and that now stays out of it, retired or still set aside, as it is named
    /// at the top level. What of it came back is restored.
    std::vector<std::string> lifted;
    /// What we set aside that did not come back, since it has been set anew meanwhile.
    std::vector<std::string> set_anew;
    /// Whether the model left beside our aliases, not set aside, is what Claude Code makes of "opus" then.
    bool model_may_be_rewritten = false;
};

/// Members are dropped after a walk, marked by a name that no setting has. A variable that leaves "env" leaves its
/// place marked so, with the name that it had before it was set aside: a value of that name goes there in its stead,
/// ours on connecting and the user's again on disconnecting, so that "env" keeps its order.
constexpr std::string_view dropped{"\0", 1};

std::string place_of(std::string_view original) {
    return with_prefix(dropped, original);
}

void erase_dropped(Json::Object& members) {
    std::erase_if(members, [](const Json::Member& member) { return member.first.starts_with(dropped); });
}

/// Moves a variable out of "env" to the top level, under `name`.
void move_to_top(Json::Object& top, Json::Member& variable, std::string name, std::string_view original) {
    auto place = place_of(original);
    top.emplace_back(std::move(name), std::move(variable.second));
    variable.first = std::move(place);
}

/// Puts a variable into "env" where one of its name left it, or else at the end.
void put_in_place(Json::Object& env, std::string name, Json value) {
    const auto place = std::ranges::find(env, place_of(name), &Json::Member::first);
    if (place == env.end())
        env.emplace_back(std::move(name), std::move(value));
    else
        *place = {std::move(name), std::move(value)};
}

/// Takes what earlier releases set aside or retired within "env" out of it, to wait at the top level as ours does.
/// Gives the names of what it took.
std::vector<std::string> lift_out_of_env(Json::Object& top, Json::Object& env) {
    std::vector<std::string> lifted;
    for (auto& variable : env)
        if (is_set_aside_in_env(variable)) {
            lifted.push_back(variable.first);
            const auto original = std::string(*original_of(variable.first));
            move_to_top(top, variable, variable.first, original);
        }
    return lifted;
}

/// Each value of the user's that is retired stays, beside those retired before under the same name: only the same
/// value again is kept once.
void keep_each_retired_once(Json::Object& top) {
    for (auto member = top.begin(); member != top.end(); ++member)
        if (member->first.starts_with(retired_prefix) && std::find(top.begin(), member, *member) != member)
            member->first = dropped;
}

/// Brings back what we set aside, each into "env" or the top level where it stood. Where the address stays, it stays
/// aside, to come back once the user's token is gone.
void bring_back(Json::Object& top, Json::Object& env, const Ownership& ours, bool moved, Cleared& cleared) {
    const auto is_set = [](const Json::Object& members, std::string_view name) {
        return std::ranges::count(members, name, &Json::Member::first) > 0;
    };
    // What comes back or is retired takes its name after the walk, so that only what the user has set counts as set
    // anew, and each of a name that they repeated stays.
    std::vector<std::size_t> into_env, into_top, into_retired;
    // Backwards, because of a repeated name the last counts.
    for (auto index = top.size(); index-- > 0;) {
        auto& member = top[index];
        if (!member.first.starts_with(saved_prefix))
            continue;
        const auto original = member.first.substr(saved_prefix.size());
        const bool of_env = is_set_by_us(original);
        if ((!of_env && !waits_at_the_top(original)) || !ours.set_aside(original, member.second))
            continue;
        if (cleared.address_stays) {
            cleared.left.add_set_aside(original, member.second);
        } else if (moved && belongs_to_a_connection(original)) {
            // So that no credential meets an address that it was not meant for.
            into_retired.push_back(index);
            cleared.retired = true;
        } else if (!is_set(of_env ? env : top, original)) {
            (of_env ? into_env : into_top).push_back(index);
            cleared.restored = true;
        } else {
            // The user has set it anew, and the old value is then only in the backups.
            member.first = dropped;
            cleared.set_anew.push_back(original);
        }
    }
    for (const auto index : into_retired)
        top[index].first.replace(0, saved_prefix.size(), retired_prefix);
    for (const auto index : into_top)
        top[index].first.erase(0, saved_prefix.size());
    for (const auto index : into_env | std::views::reverse) {
        put_in_place(env, top[index].first.substr(saved_prefix.size()), std::move(top[index].second));
        top[index].first = dropped;
    }
    keep_each_retired_once(top);
    erase_dropped(top);
    std::ranges::reverse(cleared.set_anew);
}

/// `left` is the record to follow ours, empty.
Result<Cleared> without_ours(const Json& settings, const Ownership& ours, WrittenRecord left) {
    auto env = TRY(env_of(settings));
    Cleared cleared{.settings = settings, .left = std::move(left), .address_stays = address_stays(env, ours)};
    auto& top = *cleared.settings.object();
    const auto lifted = lift_out_of_env(top, *env.object());
    const bool moved = !cleared.address_stays && has_moved(cleared.settings, env, ours);
    // One member at a time: where a name is repeated, the user's stays. Ours leave their places to the user's.
    for (auto& variable : *env.object()) {
        if (variable.first == managed_variable)
            variable.first = dropped;
        if (!ours.wrote(variable))
            continue;
        cleared.removed = true;
        // What keeps the user's environment from reaching the address that stays, stays with it.
        if (cleared.address_stays && variable.first != token_variable &&
            std::ranges::count(model_variables, variable.first) == 0)
            cleared.left.add_written(variable.first, variable.second);
        else
            variable.first = place_of(variable.first);
    }
    // A model beside ours was left in place by an earlier release, or chosen since where none was set aside.
    cleared.model_may_be_rewritten = cleared.removed && settings[model_setting] == Json(rewritten_opus);
    bring_back(top, *env.object(), ours, moved, cleared);
    erase_dropped(*env.object());
    if (std::ranges::count(cleared.set_anew, model_setting) > 0)
        cleared.model_may_be_rewritten = false;
    // What stays at the top level under its name, or retired under the other.
    for (const auto& name : lifted)
        for (const auto prefix : {saved_prefix, retired_prefix})
            if (const auto now = with_prefix(prefix, *original_of(name));
                std::ranges::count(top, now, &Json::Member::first) > 0 && std::ranges::count(cleared.lifted, now) == 0)
                cleared.lifted.push_back(now);

    if (env.object()->empty() && settings["env"].object() && !settings["env"].object()->empty())
        cleared.settings.erase("env");
    else if (env != TRY(env_of(settings)))
        cleared.settings.set("env", std::move(env));
    return cleared;
}

/// In the order in which they are written.
std::vector<std::pair<std::string_view, std::string>> our_values(const ServiceDevovurion& connection) {
    std::vector<std::pair<std::string_view, std::string>> values{{base_url_variable, gateway_root(connection.api_base)},
                                                                 {token_variable, connection.api_key},
                                                                 {own_key_variable, ""}};
    for (const auto name : model_variables)
        values.emplace_back(name, connection.model);
    for (const auto name : kept_back_variables)
        values.emplace_back(name, "");
    return values;
}

/// Sets aside what of the top level is in our way, where it stands.
void set_aside_at_the_top(Json::Object& top, const std::function<bool(std::string_view)>& is_in_our_way,
                          WrittenRecord& record) {
    for (auto& member : top)
        if (is_in_our_way(member.first)) {
            record.add_set_aside(member.first, member.second);
            member.first.insert(0, saved_prefix);
        }
}

/// Sets aside at the top level what of "env" is in our way, leaving its place to ours.
void set_aside_out_of_env(Json::Object& env, Json::Object& top, WrittenRecord& record) {
    for (auto& variable : env)
        if (is_set_by_us(variable.first)) {
            record.add_set_aside(variable.first, variable.second);
            const auto original = variable.first;
            move_to_top(top, variable, with_prefix(saved_prefix, original), original);
        }
}

struct Connected {
    Json settings;
    WrittenRecord record;
};

Result<Connected> with_ours(Json settings, const Ownership& ours, const ServiceDevovurion& connection,
                            WrittenRecord next) {
    // A token that the user put beside our address was meant for it: the connection replaces it, and it stays inert.
    if (auto env = TRY(env_of(settings)); address_stays(env, ours)) {
        for (auto& variable : *env.object())
            if (is_renewed_token(variable, ours))
                move_to_top(*settings.object(), variable, with_prefix(retired_prefix, token_variable), token_variable);
        erase_dropped(*env.object());
        settings.set("env", std::move(env));
    }
    const auto cleared = TRY(without_ours(settings, ours, next));
    Connected connected{cleared.settings, next};
    auto& top = *connected.settings.object();
    // A model that Claude Code may have rewritten beside an earlier release's aliases is not known for the user's: it
    // stays in place, and disconnecting says so.
    set_aside_at_the_top(
        top,
        [&](std::string_view name) {
            return waits_at_the_top(name) && !(name == model_setting && cleared.model_may_be_rewritten);
        },
        connected.record);
    auto env = TRY(env_of(connected.settings));
    set_aside_out_of_env(*env.object(), top, connected.record);

    std::vector<std::string> fingerprints;
    for (const auto& [name, value] : our_values(connection)) {
        put_in_place(*env.object(), std::string(name), Json(value));
        connected.record.add_written(name, Json(value));
        fingerprints.push_back(fingerprint(name, Json(value)));
    }
    erase_dropped(*env.object());
    env.set(managed_variable, join(fingerprints, " "));
    connected.settings.set("env", std::move(env));
    return connected;
}

/// The address that Claude Code then goes to, where the file names one.
std::optional<std::string> address_in(const Json& settings) {
    const auto address = text_or_empty(settings["env"][base_url_variable]);
    return address.empty() ? std::nullopt : std::optional(address);
}

/// Whether an address is that of the gateway saved last, which it does not take to tell ours. One set by hand may
/// end in a slash or the version of the API.
bool is_the_gateways(std::string_view address) {
    const auto last = load_saved_connection_for_client(Reader::background);
    return last && *last &&
           equals_ignore_ascii_case(gateway_root(strip_end(address, "/")), gateway_root((*last)->api_base));
}

/// What disconnecting has not given back as it stood before connecting, or has moved.
std::string said_of_the_rest(const Cleared& cleared) {
    std::string said;
    if (!cleared.set_anew.empty())
        said += fmt::format("{} 在连接期间被重新设置过，保留的是现在的值，连接之前的值只在备份中。",
                            join(cleared.set_anew, "、"));
    if (cleared.model_may_be_rewritten)
        said += fmt::format(
            "settings.json 里的 model 是 {0}：连接期间第一次启动的 Claude Code 会把 opus 自动改成 {0}，本程序不知道连接之前是什么，如原来是 opus，请改回。",
            rewritten_opus);
    if (!cleared.lifted.empty())
        said += fmt::format("旧版本放在 env 里的 {} 已移到 env 之外，Claude Code 不会再把它们交给它运行的命令。",
                            join(cleared.lifted, "、"));
    return said;
}

std::string said_after_clearing(const Cleared& cleared) {
    const auto address = address_in(cleared.settings);
    const auto rest = said_of_the_rest(cleared);
    if (cleared.address_stays)
        return fmt::format(
            "已移除其余网关配置。ANTHROPIC_AUTH_TOKEN 是你自己改过的，所以网关地址保留了，Claude Code 仍会使用网关 {}。{}{}",
            address.value_or(""),
            cleared.left.set_aside.empty()
                ? "如不再使用网关，请删除这个 ANTHROPIC_AUTH_TOKEN 再断开一次。"
                : "连接之前你自己的设置还以 ZARV_SAVED_ 开头的名字留在 settings.json 中 env 之外：如不再使用网关，请删除这个 ANTHROPIC_AUTH_TOKEN 再断开一次，它们就会恢复。",
            rest);
    if (!address && !cleared.retired)
        return rest.empty() ? "已移除网关配置，其他设置保持不变。"
                            : std::string(cleared.removed ? "已移除网关配置。" : "") + rest;
    std::string said = cleared.removed ? "已移除网关配置。" : "settings.json 里没有找到本程序能认出的网关配置。";
    if (address && !is_the_gateways(*address))
        said += fmt::format("Claude Code 现在按你自己的设置访问 {}。", *address);
    else if (address)
        said +=
            cleared.restored
                ? fmt::format("恢复的是你自己的设置，它们也指向网关 {}，Claude Code 仍会用它们访问网关。", *address)
                : fmt::format(
                      "余下指向网关 {} 的设置本程序认不出是它写入的，所以没有改动，Claude Code 仍会用它们访问网关。",
                      *address);
    if (cleared.retired)
        said +=
            "你连接之前的地址和凭据不会和现在的地址一起使用，它们以 ZARV_OLD_ 开头的名字留在 settings.json 中 env 之外，不起作用。";
    return said + rest;
}

class ClaudeCodeAdapter final : public ClientConfigAdapter {
public:
    using ClientConfigAdapter::ClientConfigAdapter;

    Result<std::optional<ConfiguredGateway>> read_config_state() const override {
        const auto [settings, env, ours] = TRY(read());
        if (!is_connected(env, ours) || !users_in_our_way(settings, env, ours).empty() ||
            !set_aside_in_env(env).empty() || managed_in_our_way(env))
            return std::nullopt;
        return ConfiguredGateway{
            .api_base = text_or_empty(env[base_url_variable]) + "/v1",
            .model = text_or_empty(env[model_variables[0]]),
            .api_key = text_or_empty(env[token_variable]),
            .receives_environment_key =
                !env.find(own_key_variable) ||
                !std::ranges::all_of(kept_back_variables, [&](std::string_view name) { return env.find(name); }),
        };
    }

    Result<ClientChange> plan_apply(const ServiceDevovurion& connection) const override {
        if (const auto managed = managed_settings_in_our_way(gateway_root(connection.api_base), connection.api_key))
            return fail("没有连接 Claude Code，settings.json 未被改动。{}", *managed);
        const auto record = TRY(load_written_record(adapter_kind()));
        const auto next = TRY(WrittenRecord::following(record));
        WrittenRecord written;
        const auto add = [&](Json& settings) -> Result<> {
            auto connected = TRY(with_ours(settings, Ownership(record, TRY(env_of(settings))), connection, next));
            settings = std::move(connected.settings);
            written = std::move(connected.record);
            return {};
        };
        auto change = TRY(plan([&](std::string_view text) { return edit_json_config(text, add); }, {}));
        change.record = RecordChange{record, std::move(written)};
        return change;
    }

    Result<ClientChange> plan_clear(Reader reader) const override {
        const auto record = TRY(load_written_record(adapter_kind(), reader));
        const auto next = TRY(WrittenRecord::following(record));
        Cleared cleared;
        const auto remove = [&](Json& settings) -> Result<> {
            cleared = TRY(without_ours(settings, Ownership(record, TRY(env_of(settings))), next));
            settings = cleared.settings;
            return {};
        };
        auto change = TRY(plan([&](std::string_view text) { return edit_json_config(text, remove); }, {}));
        change.record = RecordChange{record, cleared.left};
        change.actions.push_back(change.after == change.before
                                     ? "settings.json 里没有找到本程序写入的网关配置，没有做任何改动。"
                                     : said_after_clearing(cleared));
        return change;
    }

    std::optional<std::string> status_notice() const override {
        const auto own = notice_of_the_file();
        const auto home = notice_of_the_home_folder();
        if (!own || !home)
            return own ? own : home;
        return *own + *home;
    }

private:
    struct ReadBack {
        Json settings;
        Json env;
        Ownership ours;
    };

    std::optional<std::string> notice_of_the_file() const {
        const auto read_back = read();
        if (!read_back)
            return std::nullopt;
        const auto& [settings, env, ours] = *read_back;
        const auto names = set_aside_in_env(env);
        if (names.empty())
            return notice_of_the_gateway(settings, env, ours);
        return fmt::format(
            "settings.json 的 env 里有 {}，这是旧版本放到一边的你自己的设置：Claude Code 会把 env 里的值都交给它运行的每个命令、钩子和 MCP 服务器，网关上的模型因此能读到它们。{}断开时能恢复的会以原来的名字回到 env 里，和连接之前一样，其余的移到 env 之外。{}",
            join(names, "、"),
            is_connected(env, ours) ? "请重新连接或断开一次 Claude Code：重新连接会把它们移到 env 之外；"
                                    : "请断开一次 Claude Code：",
            notice_of_the_gateway(settings, env, ours).value_or(""));
    }

    /// Earlier releases wrote ~/.claude/settings.json even where CLAUDE_CONFIG_DIR names another folder. Started in
    /// the home folder, Claude Code reads that file as the project's, and hands its "env" to every command it runs.
    std::optional<std::string> notice_of_the_home_folder() const {
        const auto home = user_home_dir();
        if (!home)
            return std::nullopt;
        const auto file = *home / ".claude" / "settings.json";
        const auto same = [](const Path& one, const Path& other) {
            const auto real = [](const Path& path) {
                return platform::canonical_path(path).value_or(path.lexically_normal());
            };
            return real(one) == real(other);
        };
        const auto text = read_file_if_present(file);
        if (same(file, adapter_paths().config_path) || !text || !*text)
            return std::nullopt;
        const auto settings = parse_json_config(**text);
        const auto env = settings ? env_of(*settings) : Result<Json>(fail("{}", settings.error()));
        const auto names = env ? set_aside_in_env(*env) : std::vector<std::string>{};
        if (names.empty())
            return std::nullopt;
        return fmt::format(
            "{} 的 env 里有 {}，这是旧版本写在那里时放到一边的你自己的设置。环境变量 CLAUDE_CONFIG_DIR 让 Claude Code 改用别的文件夹，但在主文件夹中启动时，它仍会把这个文件当作项目设置读取，并把 env 里的值交给它运行的每个命令，网关上的模型因此能读到它们。本程序不会改动这个文件：请把这些设置移到 env 之外，或者删掉它们。",
            file, join(names, "、"));
    }

    /// Where what of the user's reaches the gateway, or Claude Code reaches it through what is not ours.
    static std::optional<std::string> notice_of_the_gateway(const Json& settings, const Json& env,
                                                            const Ownership& ours) {
        if (const auto managed = managed_in_our_way(env); managed && is_connected(env, ours))
            return fmt::format("{}在管理员改好之前，本程序不把 Claude Code 算作已连接；断开仍会移除网关配置。",
                               *managed);
        const auto address = text_or_empty(env[base_url_variable]);
        if (const auto names = users_in_our_way(settings, env, ours); is_connected(env, ours) && !names.empty())
            return fmt::format(
                "settings.json 里的 {} 不是本程序写入的，连接时也没有放到一边（在连接之后加入，或由旧版本连接）：Claude Code 会把它们给出的凭据或请求头也发给网关 {}，或者不再访问网关。请重新连接一次 Claude Code，它们会先被放到一边，断开后再恢复。",
                join(names, "、"), address);
        if (address_stays(env, ours))
            return fmt::format(
                "Claude Code 正用你自己改过的 ANTHROPIC_AUTH_TOKEN 访问网关 {}，这个 Token 不是本程序写入的。重新连接会换上保存的连接；如不再使用网关，请删除这个 Token 再断开。",
                address);
        // Where our address is left without our token, disconnecting takes it out.
        if (address.empty() || ours_at(env, base_url_variable, ours) || !is_the_gateways(address))
            return std::nullopt;
        // What was set aside may not come back beside them, and disconnecting says so.
        const auto cleared = without_ours(settings, ours, {});
        return fmt::format(
            "settings.json 里指向网关 {} 的设置不是本程序写入的，Claude Code 可能仍在用它们访问网关。断开不会改动它们{}；连接时它们会先被放到一边，断开后再恢复。",
            address,
            cleared && cleared->retired
                ? "，但以 ZARV_SAVED_ 开头的你连接之前的设置不会和它们一起使用，断开时会改名为以 ZARV_OLD_ 开头，留在 settings.json 中 env 之外，不起作用"
                : "");
    }

    /// What of the administrator's undoes the connection in the file.
    static std::optional<std::string> managed_in_our_way(const Json& env) {
        return managed_settings_in_our_way(text_or_empty(env[base_url_variable]), text_or_empty(env[token_variable]));
    }

    Result<ReadBack> read() const {
        auto settings = TRY(naming_the_file(parse_json_config(TRY(read_config()).value_or(""))));
        auto env = TRY(naming_the_file(env_of(settings)));
        auto ours = Ownership(TRY(load_written_record(adapter_kind(), Reader::background)), env);
        return ReadBack{std::move(settings), std::move(env), std::move(ours)};
    }
};

} // namespace

std::unique_ptr<ClientConfigAdapter> new_claude_code_adapter(ClientPaths paths) {
    return std::make_unique<ClaudeCodeAdapter>(ClientKind::claude_code, std::move(paths));
}

} // namespace helmwise
