/*
 * Drives the registered configuration commands by name against the fixture's own state and shows
 * the files they leave in the profile. Applying takes no arguments, so it depends on the preview
 * made just before it on the same fixture.
 */
#pragma once

#include "base/text.h"
#include "client_config/api_key_variable.h"
#include "client_config/commands.h"
#include "kit/calls.h"
#include "kit/profile.h"

namespace helmwise::test {

// The chosen model is the second of the list, so a result of "large" cannot come from taking the
// first.
inline Json connection_to(std::string_view api_base = "https://gw.example/v1", std::string_view key = "sk-secret") {
    return Json::Object{
        {"apiBase", api_base}, {"apiKey", key}, {"models", Json::Array{"small", "large"}}, {"model", "large"}};
}

inline Json client(std::string_view id) {
    return Json::Object{{"clientId", id}};
}

struct Connections : Profile {
    AppState state;
    // The callback hands out a reference to state, which therefore has to be declared above this
    // member.
    const Commands commands{[this](CommandTable& table) { register_client_config_commands(table, state); }};

    const Path codex_config = home / ".codex" / "config.toml";
    const Path workbuddy_models = home / ".workbuddy" / "models.json";
    const Path claude_settings = home / ".claude" / "settings.json";
    const Path claude_library = local_app_data / "Claude-3p" / "configLibrary";

    Result<Json> preview(std::string_view tool, Json input = connection_to()) const {
        input.set("tool", tool);
        return commands.call("apply_client_config", Json::Object{{"input", input}});
    }

    Result<Json> connect(std::string_view tool, Json input = connection_to()) const {
        // A refused preview returns its error here, and nothing is applied.
        TRY(preview(tool, std::move(input)));
        return commands.call("apply_changes");
    }

    static std::optional<std::string> key_variable() { return must(read_api_key_env()); }
    static Json json_in(const Path& file) { return must(Json::parse(without_bom(content_of(file)))); }
};

} // namespace helmwise::test
