#include "base/toml.h"
#include "client_config/client_status.h"
#include "client_config/connections.h"
#include "client_config/json_config.h"

namespace helmwise::test {
namespace {

TEST_F(Connections, WorkBuddyKeepsItsOwnModelsAndTheFilesShape) {
    const Json shapes[] = {
        R"([{"id":"large","apiKey":"theirs","odd":[1.5]}])"_json,
        R"({"z":1,"models":[{"id":"own"}],"availableModels":["small","own"]})"_json,
        R"({"models":[],"availableModels":[]})"_json,
    };
    for (const auto& shape : shapes) {
        const auto original = "\xEF\xBB\xBF" + replace_all(shape.pretty() + "\n", "\n", "\r\n");
        put_file(workbuddy_models, original);
        must(connect("workbuddy"));
        const auto applied = content_of(workbuddy_models);
        const auto config = json_in(workbuddy_models);
        const auto& first = (shape.array() ? config : config["models"]).array()->front();
        EXPECT_EQ(first["id"], "large");
        EXPECT_EQ(first["url"], "https://gw.example/v1/chat/completions");
        EXPECT_EQ(first["apiKey"], "sk-secret");
        EXPECT_EQ(config["availableModels"],
                  shape.find("z") ? R"(["small","own","large"])"_json : shape["availableModels"]);

        must(connect("workbuddy"));
        EXPECT_EQ(content_of(workbuddy_models), applied);
        must(commands.call("clear_client_config", client("workbuddy")));
        EXPECT_EQ(content_of(workbuddy_models), original);
    }
    EXPECT_EQ(key_variable(), std::nullopt);
}

TEST_F(Connections, ClaudeCodesOwnKeyIsSetAsideAndComesBack) {
    const auto original =
        R"({"env":{"ANTHROPIC_API_KEY":"own","A":"1","ANTHROPIC_MODEL":"own"},"hooks":{}})"_json.pretty();
    put_file(claude_settings, original);
    must(commands.call("clear_client_config", client("claude-code")));
    EXPECT_EQ(content_of(claude_settings), original);

    must(connect("workbuddy"));
    for (int round = 0; round < 2; ++round)
        must(commands.call("restore_saved_connection", client("claude-code")));
    const auto env = json_in(claude_settings)["env"];
    EXPECT_EQ(env["ANTHROPIC_BASE_URL"], "https://gw.example");
    EXPECT_EQ(env["ANTHROPIC_AUTH_TOKEN"], "sk-secret");
    EXPECT_EQ(env["ANTHROPIC_MODEL"], "large");
    // Empty, so that one in the user's environment is not sent to the gateway.
    EXPECT_EQ(env["ANTHROPIC_API_KEY"], "");
    EXPECT_EQ(env["ZARV_SAVED_ANTHROPIC_API_KEY"], "own");
    put_file(claude_library / "_meta.json", "{ broken");
    EXPECT_EQ(must(commands.call("claude_desktop_status"))["claudeCodeConfigured"], true);

    must(commands.call("clear_client_config", client("claude-code")));
    EXPECT_EQ(content_of(claude_settings), original);
}

TEST_F(Connections, WhatTheUserSetsForClaudeCodeWhileConnectedWins) {
    const struct {
        /// A null removes the variable.
        Json edit;
        bool still_connected;
        Json cleared;
        Json original = R"({"ANTHROPIC_API_KEY":"old","ANTHROPIC_AUTH_TOKEN":"old"})"_json;
    } cases[] = {
        {R"({"ANTHROPIC_BASE_URL":"https://own.example","ANTHROPIC_AUTH_TOKEN":"later"})"_json, false,
         R"({"ANTHROPIC_AUTH_TOKEN":"later","ANTHROPIC_BASE_URL":"https://own.example",
             "ZARV_OLD_ANTHROPIC_API_KEY":"old","ZARV_OLD_ANTHROPIC_AUTH_TOKEN":"old"})"_json},
        {R"({"ANTHROPIC_BASE_URL":"https://own.example"})"_json, false,
         R"({"ANTHROPIC_BASE_URL":"https://own.example","ZARV_OLD_ANTHROPIC_API_KEY":"old",
             "ZARV_OLD_ANTHROPIC_AUTH_TOKEN":"old"})"_json},
        {R"({"ANTHROPIC_AUTH_TOKEN":"later"})"_json, false,
         R"({"ANTHROPIC_API_KEY":"","ANTHROPIC_AUTH_TOKEN":"later","ANTHROPIC_BASE_URL":"https://gw.example",
             "ZARV_OLD_ANTHROPIC_API_KEY":"old","ZARV_OLD_ANTHROPIC_AUTH_TOKEN":"old"})"_json},
        {R"({"ANTHROPIC_BASE_URL":null,"ANTHROPIC_AUTH_TOKEN":null})"_json, false,
         R"({"ANTHROPIC_API_KEY":"old","ANTHROPIC_AUTH_TOKEN":"old"})"_json},
        {R"({"ANTHROPIC_API_KEY":"later","ANTHROPIC_MODEL":"later"})"_json, true,
         R"({"ANTHROPIC_API_KEY":"later","ANTHROPIC_AUTH_TOKEN":"old","ANTHROPIC_MODEL":"later"})"_json},
        // Their own address again, the one that was set aside: it takes back its own token.
        {R"({"ANTHROPIC_BASE_URL":"https://own.example"})"_json, false,
         R"({"ANTHROPIC_AUTH_TOKEN":"old","ANTHROPIC_BASE_URL":"https://own.example"})"_json,
         R"({"ANTHROPIC_BASE_URL":"https://own.example","ANTHROPIC_AUTH_TOKEN":"old"})"_json},
        // As earlier releases wrote it: "1" stands for the six values that they wrote, never for a key.
        {R"({"ZARV_MANAGED":"1","ANTHROPIC_API_KEY":null})"_json, true,
         R"({"ANTHROPIC_API_KEY":"old","ANTHROPIC_AUTH_TOKEN":"old"})"_json},
        {R"({"ZARV_MANAGED":"1","ANTHROPIC_API_KEY":"later","ANTHROPIC_MODEL":"later"})"_json, true,
         R"({"ANTHROPIC_API_KEY":"later","ANTHROPIC_AUTH_TOKEN":"old"})"_json},
        // As the last release wrote it: fingerprints, and no empty key.
        {R"({"ZARV_MANAGED":"265e934f e8eb2c2b 63984791 5d7dd5c1 ed2e09fa 05fd4a02","ANTHROPIC_API_KEY":null})"_json,
         true, R"({"ANTHROPIC_API_KEY":"old","ANTHROPIC_AUTH_TOKEN":"old"})"_json},
        {R"({"ZARV_MANAGED":"265e934f e8eb2c2b 63984791 5d7dd5c1 ed2e09fa 05fd4a02","ANTHROPIC_API_KEY":null,
             "ANTHROPIC_MODEL":"later"})"_json,
         true, R"({"ANTHROPIC_API_KEY":"old","ANTHROPIC_AUTH_TOKEN":"old","ANTHROPIC_MODEL":"later"})"_json},
        // All our values still tell what is ours.
        {R"({"ZARV_MANAGED":null})"_json, true, R"({"ANTHROPIC_API_KEY":"old","ANTHROPIC_AUTH_TOKEN":"old"})"_json},
        {R"({"ZARV_MANAGED":null,"ANTHROPIC_API_KEY":null})"_json, true,
         R"({"ANTHROPIC_API_KEY":"old","ANTHROPIC_AUTH_TOKEN":"old"})"_json},
    };
    must(connect("workbuddy"));
    for (const auto& [edit, still_connected, cleared, original] : cases) {
        for (const bool connects_again : {false, true}) {
            SCOPED_TRACE(edit.compact());
            put_file(claude_settings, Json(Json::Object{{"env", original}}).compact());
            must(commands.call("restore_saved_connection", client("claude-code")));
            auto env = json_in(claude_settings)["env"];
            for (const auto& [name, value] : *edit.object())
                if (env.set(name, value).is_null())
                    env.erase(name);
            put_file(claude_settings, Json(Json::Object{{"env", env}}).compact());
            const auto status = must(commands.call("claude_desktop_status"));
            EXPECT_EQ(status["claudeCodeConfigured"], still_connected);
            // Without the empty key, one in the user's environment goes to the gateway until they connect again.
            const bool sends_environments_key = still_connected && !env.find("ANTHROPIC_API_KEY");
            EXPECT_EQ(status["claudeCodeConfigError"].is_null(), !sends_environments_key);
            EXPECT_THAT(text_or_empty(status["claudeCodeConfigError"]),
                        HasSubstr(sends_environments_key ? "重新连接一次 Claude Code" : ""));

            if (connects_again) {
                must(commands.call("restore_saved_connection", client("claude-code")));
                EXPECT_EQ(json_in(claude_settings)["env"]["ANTHROPIC_API_KEY"], "");
                EXPECT_TRUE(must(commands.call("claude_desktop_status"))["claudeCodeConfigError"].is_null());
            }
            must(commands.call("clear_client_config", client("claude-code")));
            EXPECT_EQ(json_in(claude_settings)["env"].sorted(), cleared);
        }
    }
}

TEST_F(Connections, ClaudeCodesOldAddressComesBackBesideNoNewKey) {
    must(connect("workbuddy"));
    const auto clear_after = [&](const std::function<void(Json & env)>& edit) {
        put_file(claude_settings,
                 R"({"env":{"ZARV_OLD_ANTHROPIC_BASE_URL":"older","ANTHROPIC_BASE_URL":"https://own.example"}})");
        must(commands.call("restore_saved_connection", client("claude-code")));
        auto settings = json_in(claude_settings);
        edit(*settings.find("env"));
        put_file(claude_settings, settings.compact());
        return text_or_empty(must(commands.call("clear_client_config", client("claude-code")))["message"]);
    };
    clear_after([](Json& env) {
        env.erase("ANTHROPIC_BASE_URL");
        env.set("ANTHROPIC_API_KEY", "official");
    });
    EXPECT_EQ(json_in(claude_settings)["env"],
              R"({"ZARV_OLD_ANTHROPIC_BASE_URL":"https://own.example","ANTHROPIC_API_KEY":"official"})"_json);

    EXPECT_THAT(clear_after([](Json& env) { env.set("ANTHROPIC_AUTH_TOKEN", "rotated"); }),
                HasSubstr("仍会使用这个网关"));
    EXPECT_EQ(json_in(claude_settings)["env"]["ANTHROPIC_BASE_URL"], "https://gw.example");
    // Nor is a key of the user's environment sent to the address that stays.
    EXPECT_EQ(json_in(claude_settings)["env"]["ANTHROPIC_API_KEY"], "");
}

TEST_F(Connections, ClaudeCodesValuesAreNotGuessedAtWhereTheirListWasLost) {
    const auto own =
        R"({"ANTHROPIC_BASE_URL":"https://own.example","ANTHROPIC_AUTH_TOKEN":"mine","ANTHROPIC_MODEL":"mine"})"_json;
    /// Where nothing is set aside.
    const Json nothing = Json::Object{};
    const auto listing = [](std::string list) { return [list](Json& env) { env.set("ZARV_MANAGED", list); }; };
    const auto unlisted = [](Json& env) { env.erase("ZARV_MANAGED"); };
    const auto but_the_first = [](Json& env) {
        const auto list = text_or_empty(env["ZARV_MANAGED"]);
        const auto words = split_at_white_space(list);
        env.set("ZARV_MANAGED", join(std::vector<std::string>(words.begin() + 1, words.end()), " "));
    };
    const auto short_and_keyless = [](Json& env) {
        const auto list = text_or_empty(env["ZARV_MANAGED"]);
        const auto words = split_at_white_space(list);
        env.set("ZARV_MANAGED", join(std::vector<std::string>(words.begin(), words.end() - 1), " "));
        env.erase("ANTHROPIC_API_KEY");
    };
    const auto other_gateway = connection_to("https://other.example/v1");
    const auto renewed_key = connection_to("https://gw.example/v1", "sk-renewed");
    auto other_model = connection_to();
    other_model.set("model", "small");
    const auto by_hand =
        R"({"ANTHROPIC_BASE_URL":"https://gw.example","ANTHROPIC_AUTH_TOKEN":"sk-secret","ANTHROPIC_MODEL":"own"})"_json;
    const auto all_by_hand =
        R"({"ANTHROPIC_BASE_URL":"https://gw.example","ANTHROPIC_AUTH_TOKEN":"sk-secret","ANTHROPIC_MODEL":"large",
            "ANTHROPIC_DEFAULT_OPUS_MODEL":"large","ANTHROPIC_DEFAULT_SONNET_MODEL":"large",
            "ANTHROPIC_DEFAULT_HAIKU_MODEL":"large"})"_json;
    const auto removed = "已移除网关配置";
    const auto none_found = "没有找到本程序写入的网关配置";
    const auto refused = "无法确认";
    const struct {
        std::string_view about;
        /// What the user had before Claude Code was connected; without an edit, it is never connected.
        Json before;
        std::function<void(Json& env)> edit;
        /// Saved by connecting another client afterwards.
        std::optional<Json> later;
        bool connects_again;
        bool connected;
        /// A part of what clearing answers.
        std::string_view said;
        /// Nothing where the file is left as it was.
        std::optional<Json> cleared;
        /// Connected without the empty key, so that one in the user's environment would go along.
        bool without_empty_key = false;
    } cases[] = {
        {"list emptied", own, listing(""), {}, false, true, removed, own},
        {"list says 0", own, listing("0"), {}, false, true, removed, own},
        {"first fingerprint removed", own, but_the_first, {}, false, true, removed, own},
        // Short of a fingerprint, the list no longer tells which are ours.
        {"first fingerprint removed, another model", own, but_the_first, other_model, true, false, refused, {}},
        {"unlisted, another model", own, unlisted, other_model, false, false, refused, {}},
        // Connecting again, which would bring the empty key, is refused as well.
        {"last fingerprint and key gone, another model", own, short_and_keyless, other_model, false, true, refused, {}},
        {"unlisted, another gateway", own, unlisted, other_gateway, true, false, refused, {}},
        {"unlisted, renewed key", own, unlisted, renewed_key, true, false, refused, {}},
        {"bare, unlisted, another gateway", nothing, unlisted, other_gateway, false, false, none_found, {}},
        {"bare, unlisted, renewed key", nothing, unlisted, renewed_key, false, false, refused, {}},
        {"bare, list says 0, another gateway", nothing, listing("0"), other_gateway, false, false, refused, {}},
        {"set by hand to the gateway", by_hand, {}, {}, false, false, refused, {}},
        {"set by hand to all that we write", all_by_hand, {}, {}, false, true, removed, Json(), true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.about);
        put_file(claude_settings, Json(Json::Object{{"env", row.before}}).compact());
        must(connect("workbuddy"));
        if (row.edit) {
            must(commands.call("restore_saved_connection", client("claude-code")));
            auto settings = json_in(claude_settings);
            row.edit(*settings.find("env"));
            put_file(claude_settings, settings.compact());
        }
        if (row.later)
            must(connect("workbuddy", *row.later));
        const auto untouched = content_of(claude_settings);
        if (row.connects_again) {
            EXPECT_THAT(error_of(commands.call("restore_saved_connection", client("claude-code"))),
                        HasSubstr("再连接"));
        }
        const auto status = must(commands.call("claude_desktop_status"));
        EXPECT_EQ(status["claudeCodeConfigured"], row.connected);
        // The page offers no disconnecting where nothing would go, so it says there why.
        const auto error = text_or_empty(status["claudeCodeConfigError"]);
        EXPECT_THAT(error, HasSubstr(row.said == refused ? refused : ""));
        EXPECT_THAT(error, HasSubstr(row.without_empty_key ? "重新连接" : ""));
        EXPECT_EQ(status["claudeCodeConfigError"].is_null(), row.said != refused && !row.without_empty_key);

        const auto cleared = commands.call("clear_client_config", client("claude-code"));
        EXPECT_EQ(!cleared, row.said == refused) << error_of(cleared);
        EXPECT_THAT(cleared ? text_or_empty((*cleared)["message"]) : error_of(cleared), HasSubstr(row.said));
        if (row.cleared) {
            EXPECT_EQ(json_in(claude_settings)["env"].sorted(), row.cleared->sorted());
        } else {
            EXPECT_EQ(content_of(claude_settings), untouched);
        }
    }
}

TEST_F(Connections, ClaudeDesktopGetsOneEntryAndItsOldOneBack) {
    const Json arguments = Json::Object{{"input", connection_to()}};
    const auto meta = claude_library / "_meta.json";
    const auto original = "\xEF\xBB\xBF" + R"({"appliedId":"theirs","entries":[{"id":"theirs"}],"x":1})"_json.pretty();
    put_file(meta, original);

    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(must(commands.call("apply_claude_desktop_config", arguments))["model"], "large");
    EXPECT_EQ(json_in(meta)["entries"].array()->size(), 2U);
    const auto entry_file = claude_library / (*json_in(meta)["appliedId"].text() + ".json");
    const auto entry = json_in(entry_file);
    EXPECT_EQ(entry["inferenceGatewayBaseUrl"], "https://gw.example");
    EXPECT_EQ(entry["inferenceModels"], R"(["large","small"])"_json);
    // What the user has since changed in our entry is kept before the entry goes.
    const auto changed_entry = replace_all(entry.pretty(), "\"large\"", "\"theirs\"");
    put_file(entry_file, changed_entry);

    EXPECT_EQ(must(commands.call("disable_claude_desktop_config"))["configured"], false);
    EXPECT_EQ(content_of(meta), original);

    const auto backups = own_data / "Backups" / "claude";
    std::vector<std::string> copies;
    for (const auto& name : names_in(backups))
        copies.push_back(content_of(backups / name));
    EXPECT_THAT(copies, testing::IsSupersetOf({original, entry.pretty(), changed_entry}));

    // The user deletes their entry meanwhile.
    must(commands.call("apply_claude_desktop_config", arguments));
    auto edited = json_in(meta);
    edited.set("entries", Json::Array{edited["entries"].array()->back()});
    put_file(meta, edited.compact());
    must(commands.call("disable_claude_desktop_config"));
    EXPECT_EQ(json_in(meta), R"({"entries":[],"x":1})"_json);

    put_file(meta, R"({"appliedId":"unlisted"})");
    put_file(claude_library / "unlisted.json", "{}");
    must(commands.call("apply_claude_desktop_config", arguments));
    must(commands.call("disable_claude_desktop_config"));
    EXPECT_EQ(json_in(meta)["appliedId"], "unlisted");

    put_file(meta, R"({"entries":1})");
    EXPECT_FALSE(commands.call("apply_claude_desktop_config", arguments));
    EXPECT_THAT(names_in(claude_library), ElementsAre("_meta.json", "unlisted.json"));
}

TEST_F(Connections, ClaudeDesktopIsPreviewedWithTheAddressAsItWillBeWritten) {
    must(preview("codex"));
    const auto previews = must(preview("claude", connection_to(" https://网关.example/v1/ ")));
    const auto& only = previews.array()->at(0);
    EXPECT_EQ(must(from_json<Path>(only["configPath"])), claude_library);
    EXPECT_EQ(only["actions"], R"([
        "在配置库中添加并启用 ZARV Route（https://网关.example）", "写入调用 Key 和模型：small、large",
        "把默认模型设为 large", "保留其他配置；原先启用的配置会在断开连接时恢复"])"_json);
    EXPECT_THAT(previews.compact(), Not(HasSubstr("sk-secret")));
    EXPECT_FALSE(platform::path_exists(claude_library));
    // Its own command writes it, and the plan before it is gone.
    EXPECT_EQ(error_of(commands.call("apply_changes")), "修改预览已经失效，请返回上一步重新预览。");
    EXPECT_EQ(content_of(codex_config), "(missing)");

    put_file(claude_library / "_meta.json", R"({"entries":1})");
    EXPECT_THAT(error_of(preview("claude")), HasSubstr(to_text(claude_library / "_meta.json")));
}

TEST_F(Connections, APathIsShownAndWrittenAsTyped) {
    const auto address = "https://网关.example/路径/v1";
    const auto previews = must(preview("codex", connection_to(address)));
    EXPECT_EQ(previews.array()->at(0)["actions"].array()->at(0),
              fmt::format("把模型服务商设为 ZARV Route（{}）", address));
    must(commands.call("apply_changes"));
    EXPECT_EQ(must(parse_toml(content_of(codex_config)))["model_providers"]["zarv_route"]["base_url"], address);
    EXPECT_EQ(must(collect_client_statuses()).at(0).api_base, address);
    must(commands.call("restore_saved_connection", client("claude-code")));
    EXPECT_EQ(json_in(claude_settings)["env"]["ANTHROPIC_BASE_URL"], "https://网关.example/路径");
}

TEST_F(Connections, TheProxyReplacesOnlyProxyLines) {
    const auto file = home / ".codex" / ".env";
    const auto set = [&](Json proxy) { return commands.call("set_codex_proxy", Json::Object{{"proxy", proxy}}); };
    put_file(file, "# HTTP_PROXY=kept\r\n all_Proxy = old\r\nKEY='x'");
    for (const auto* bad : {"ftp://proxy", "http://a:1\nKEY=y", "http://u:$KEY@a:1", "http://a:1/\""})
        EXPECT_FALSE(set(bad)) << bad;

    must(set(" http://127.0.0.1:7890 "));
    EXPECT_EQ(content_of(file), "# HTTP_PROXY=kept\r\nKEY='x'\r\nHTTPS_PROXY=\"http://127.0.0.1:7890\"\r\n");
    EXPECT_EQ(must(commands.call("get_codex_proxy")), "http://127.0.0.1:7890");
    must(set(nullptr));
    EXPECT_EQ(must(commands.call("get_codex_proxy")), nullptr);
}

} // namespace
} // namespace helmwise::test
