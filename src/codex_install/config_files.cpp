#include "codex_install/config_files.h"

#include "base/text.h"
#include "base/toml.h"
#include "codex_install/launch_command.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "settings/settings.h"
#include "storage/atomic_file.h"
#include "storage/user_folders.h"

#include <set>

namespace helmwise {
namespace {

using Rank = CodexConfigLayer::Rank;

Path machine_folder() {
    const auto chosen = settings::codex_machine_folder();
    return chosen.empty() ? platform::codex_machine_folder() : to_path(chosen);
}

Result<Json> settings_of(std::string_view text, std::string_view name) {
    return explain(parse_toml(text), "{} 解析失败，Codex 会因此读不了配置：{}", name);
}

/// A file that Codex reads beside config.toml, where there is one.
Result<> add_outer_layer(std::vector<CodexConfigLayer>& layers, Rank rank, const Path& path) {
    auto text = TRY(read_codex_config_file(path));
    if (!text)
        return {};
    auto name = rank == Rank::managed ? fmt::format("Codex 的托管配置 {}", path)
                                      : fmt::format("Codex 给这台电脑所有用户的配置 {}", path);
    auto settings = TRY(settings_of(*text, name));
    layers.push_back({rank, std::move(name), std::move(*text), std::move(settings), {}});
    return {};
}

void find_what_is_in_force(std::vector<CodexConfigLayer>& layers) {
    std::set<std::string, std::less<>> set_above;
    for (auto& layer : layers) {
        layer.in_force = Json::Object{};
        if (const auto* members = layer.settings.object())
            for (const auto& [key, value] : *members)
                if (set_above.insert(key).second)
                    layer.in_force.set(key, value);
    }
}

} // namespace

Result<std::optional<std::string>> read_codex_config_file(const Path& path) {
    auto text = TRY(explain(read_file_if_present(path), "读取 Codex 配置 {} 失败：{}", path));
    if (text && !is_valid_utf8(*text))
        return fail("Codex 配置 {} 不是有效的 UTF-8 文本，Codex 会因此读不了配置。", path);
    return text;
}

Result<std::vector<CodexConfigLayer>> read_codex_config_layers(std::string_view user_config) {
    std::vector<CodexConfigLayer> layers;
    const auto folder = machine_folder();
    if (platform::codex_reads_managed_config())
        TRY(add_outer_layer(layers, Rank::managed, folder / "managed_config.toml"));
    const auto user_path = TRY(codex_config_path());
    // Each TRY on a line of its own: one that returns from within a braced list leaks what the list has built so far.
    auto user_text = TRY(read_codex_config_file(user_path)).value_or("");
    auto user_settings = TRY(settings_of(user_config, user_config_name));
    layers.push_back({Rank::user, std::string(user_config_name), std::move(user_text), std::move(user_settings), {}});
    TRY(add_outer_layer(layers, Rank::machine, folder / "config.toml"));
    find_what_is_in_force(layers);
    return layers;
}

Result<std::vector<std::vector<CodexConfigLayer>>> with_each_codex_profile(std::span<const CodexConfigLayer> layers) {
    const auto folder = TRY(codex_home_dir());
    const auto listed = platform::list_folder(folder);
    if (!listed && !listed.error().is_not_found())
        return fail("读取 Codex 配置文件夹 {} 失败：{}", folder, listed.error());
    std::vector<std::vector<CodexConfigLayer>> profiles;
    for (const auto& path : listed.value_or(std::vector<Path>{})) {
        const auto name = to_text(path.filename());
        constexpr std::string_view suffix = ".config.toml";
        if (name.size() <= suffix.size() || !name.ends_with(suffix))
            continue;
        auto text = TRY(read_codex_config_file(path));
        if (!text)
            continue;
        auto label =
            fmt::format("Codex 的配置档 {}（codex --profile {}）", name, name.substr(0, name.size() - suffix.size()));
        auto settings = TRY(settings_of(*text, label));
        auto each = std::vector(layers.begin(), layers.end());
        const auto above = std::ranges::find_if(each, [](const auto& layer) { return layer.rank != Rank::managed; });
        // Of the user's own, as config.toml is.
        each.insert(above, {Rank::user, std::move(label), std::move(*text), std::move(settings), {}});
        find_what_is_in_force(each);
        profiles.push_back(std::move(each));
    }
    return profiles;
}

const CodexConfigLayer* layer_setting(std::span<const CodexConfigLayer> layers, std::string_view key) {
    const auto found = std::ranges::find_if(layers, [&](const auto& layer) { return layer.in_force.find(key); });
    return found == layers.end() ? nullptr : &*found;
}

bool codex_may_select_our_provider() {
    const auto path = codex_config_path();
    if (!path)
        return true;
    const auto text = read_codex_config_file(*path);
    if (!text)
        return true;
    const auto layers = read_codex_config_layers(text->value_or(""));
    if (!layers)
        return true;
    const auto* chosen = layer_setting(*layers, "model_provider");
    return chosen && chosen->in_force["model_provider"] == codex_provider_id;
}

} // namespace helmwise
