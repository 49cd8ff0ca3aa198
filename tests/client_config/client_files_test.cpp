#include "base/digest.h"
#include "base/toml.h"
#include "client_config/client_status.h"
#include "client_config/connections.h"
#include "client_config/json_config.h"
#include "platform/files.h"

#include <set>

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

TEST_F(Connections, WorkBuddysModelsAreOursByTheRecordAndLeaveItsPickerWhoeverListedThem) {
    const auto record = own_data / "written-workbuddy.json";
    const auto ours =
        R"({"id":"large","name":"large","vendor":"ZARV Route","url":"https://gw.example/v1/chat/completions",
                          "apiKey":"sk-secret","supportsToolCall":true,"zarvManaged":true})"_json;
    const auto with = [](Json model, std::string_view name, Json value) {
        model.set(name, std::move(value));
        return model;
    };
    const auto own = R"({"id":"own","url":"https://own.example/v1/chat/completions","apiKey":"mine"})"_json;
    const auto handmade = R"({"id":"large","url":"https://gw.example/v1/chat/completions","apiKey":"sk-secret"})"_json;
    const auto edit = [&](const std::function<void(Json & config)>& change) {
        auto config = json_in(workbuddy_models);
        change(config);
        put_file(workbuddy_models, config.compact());
    };
    const auto status = [] {
        const auto statuses = must(collect_client_statuses());
        return *std::ranges::find(statuses, ClientKind::workbuddy, &ClientStatus::client_id);
    };
    const struct {
        std::string_view about;
        Json before;
        /// Whether this release connects it; otherwise an earlier release did.
        bool connects = true;
        std::function<void(Json& config)> meanwhile;
        /// The models that the status offers while connected; none where it is not.
        std::vector<std::string> usable;
        /// Said by the status where WorkBuddy cannot use some of ours, or may call the gateway through another.
        std::string_view left_out;
        Json cleared;
        /// A part of what disconnecting says.
        std::string_view said = "已移除网关配置，其他设置保持不变。";
    } cases[] = {
        {"10. a model copied from ours, mark and all, under an id of its own",
         R"({"models":[]})"_json,
         true,
         [&](Json& config) { config.find("models")->array()->push_back(with(ours, "id", "copy")); },
         {"large", "small"},
         {},
         Json::Object{{"models", Json::Array{with(ours, "id", "copy")}}},
         "模型 copy 也指向网关，它不是本程序写入的"},
        {"10. a copy under our id with a key of the user's",
         R"({"models":[]})"_json,
         true,
         [&](Json& config) { config.find("models")->array()->push_back(with(ours, "apiKey", "mine")); },
         {"large", "small"},
         {},
         Json::Object{{"models", Json::Array{with(ours, "apiKey", "mine")}}},
         "模型 large 也指向网关，它不是本程序写入的"},
        {"10. a copy of ours under our id, renamed",
         R"({"models":[]})"_json,
         true,
         [&](Json& config) { config.find("models")->array()->push_back(with(ours, "name", "mine")); },
         {"large", "small"},
         {},
         Json::Object{{"models", Json::Array{with(ours, "name", "mine")}}},
         "模型 large 也指向网关，它不是本程序写入的"},
        {"10. made by hand before connecting, with our id, address and key",
         Json::Object{{"models", Json::Array{handmade}}},
         true,
         {},
         {"large", "small"},
         {},
         Json::Object{{"models", Json::Array{handmade}}},
         "模型 large 也指向网关，它不是本程序写入的"},
        {"10. made by hand before connecting, and ours taken out by hand since",
         Json::Object{{"models", Json::Array{handmade}}},
         true,
         [&](Json& config) {
             std::erase_if(*config.find("models")->array(), [](const Json& model) { return model["name"] == "large"; });
         },
         {"small"},
         {},
         Json::Object{{"models", Json::Array{handmade}}},
         "模型 large 也指向网关，它不是本程序写入的"},
        {"10. a copy of ours, whole, under our id",
         R"({"models":[]})"_json,
         true,
         [&](Json& config) { config.find("models")->array()->push_back(ours); },
         {"large", "small"},
         {},
         Json::Object{{"models", Json::Array{ours}}},
         "模型 large 也指向网关，它不是本程序写入的"},
        {"10. ours, renamed by the user",
         R"({"models":[]})"_json,
         true,
         [&](Json& config) {
             for (auto& model : *config.find("models")->array())
                 model.set("name", "mine");
         },
         {},
         "模型 large、small 指向网关，它不是本程序写入的",
         Json::Object{{"models", Json::Array{with(ours, "name", "mine"), with(with(ours, "id", "small"), "name", "mine")}}},
         "没有找到本程序写入的模型。models.json 里的模型 large、small 也指向网关"},
        // Whether WorkBuddy keeps a field that it does not know, when it saves the file, is not known.
        {"10. ours, saved again without the mark",
         R"({"models":[]})"_json,
         true,
         [&](Json& config) {
             for (auto& model : *config.find("models")->array())
                 model.erase("zarvManaged");
         },
         {"large", "small"},
         {},
         R"({"models":[]})"_json},
        // As WorkBuddy saves a model of its own: the list begins with it alone.
        {"11. the list begun by WorkBuddy",
         R"({"models":[]})"_json,
         true,
         [&](Json& config) {
             config.find("models")->array()->push_back(own);
             config.set("availableModels", Json::Array{"own"});
         },
         {},
         "large、small",
         Json::Object{{"models", Json::Array{own}}, {"availableModels", Json::Array{"own"}}}},
        {"11. one of ours listed there by someone else",
         R"({"models":[]})"_json,
         true,
         [&](Json& config) {
             config.find("models")->array()->push_back(own);
             config.set("availableModels", Json::Array{"own", "large"});
         },
         {"large"},
         "small",
         Json::Object{{"models", Json::Array{own}}, {"availableModels", Json::Array{"own"}}}},
        // An id that the user listed before we did stays listed.
        {"11. listed before connecting",
         Json::Object{{"models", Json::Array{own}}, {"availableModels", Json::Array{"own", "small"}}},
         true,
         {},
         {"large", "small"},
         {},
         Json::Object{{"models", Json::Array{own}}, {"availableModels", Json::Array{"own", "small"}}}},
        {"earlier release: the mark serves, and our ids leave the list",
         Json::Object{{"models", Json::Array{ours, own}}, {"availableModels", Json::Array{"own", "large"}}},
         false,
         {},
         {"large"},
         {},
         Json::Object{{"models", Json::Array{own}}, {"availableModels", Json::Array{"own"}}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.about);
        std::ignore = platform::remove_file(record);
        put_file(workbuddy_models, row.before.compact());
        if (row.connects)
            must(connect("workbuddy"));
        if (row.meanwhile)
            edit(row.meanwhile);

        const auto connected = status();
        EXPECT_EQ(connected.configured, !row.usable.empty());
        EXPECT_EQ(connected.models, row.usable);
        EXPECT_THAT(connected.notice.value_or(""), HasSubstr(row.left_out));
        EXPECT_EQ(connected.notice.has_value(), !row.left_out.empty());

        EXPECT_THAT(text_or_empty(must(commands.call("clear_client_config", client("workbuddy")))["message"]),
                    HasSubstr(row.said));
        EXPECT_EQ(json_in(workbuddy_models), row.cleared);
        EXPECT_FALSE(status().configured);
    }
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
    EXPECT_EQ(json_in(claude_settings)["ZARV_SAVED_ANTHROPIC_API_KEY"], "own");
    put_file(claude_library / "_meta.json", "{ broken");
    EXPECT_EQ(must(commands.call("claude_desktop_status"))["claudeCodeConfigured"], true);

    must(commands.call("clear_client_config", client("claude-code")));
    EXPECT_EQ(content_of(claude_settings), original);
}

TEST_F(Connections, ClaudeCodesOddSettingsComeBackAsTheyStood) {
    const Json files[] = {
        // Names like ours that no record or list of ours tells for ours: the user's own, and inert.
        R"({"ZARV_SAVED_ANTHROPIC_API_KEY":"sk-ant-own","ZARV_SAVED_model":"haiku",
            "env":{"A":"1","ZARV_SAVED_A":"mine"}})"_json,
        // Of a repeated name Claude Code takes the last; neither is set anew while connected.
        R"({"apiKeyHelper":"echo one","apiKeyHelper":"echo two","model":"opus","model":"sonnet"})"_json,
    };
    must(connect("workbuddy"));
    for (const auto& file : files) {
        SCOPED_TRACE(file.compact());
        // Connected for the first time.
        std::ignore = platform::remove_file(own_data / "written-claude-code.json");
        put_file(claude_settings, file.pretty());
        must(commands.call("restore_saved_connection", client("claude-code")));
        EXPECT_EQ(must(commands.call("claude_desktop_status"))["claudeCodeConfigured"], true);
        EXPECT_EQ(text_or_empty(must(commands.call("clear_client_config", client("claude-code")))["message"]),
                  "已移除网关配置，其他设置保持不变。");
        EXPECT_EQ(content_of(claude_settings), file.pretty());
    }
}

TEST_F(Connections, WhatTheUserSetsForClaudeCodeWhileConnectedWins) {
    const struct {
        /// A null removes the variable.
        Json edit;
        bool still_connected;
        /// What disconnecting leaves in the file.
        Json cleared;
        Json original = R"({"ANTHROPIC_API_KEY":"old","ANTHROPIC_AUTH_TOKEN":"old"})"_json;
    } cases[] = {
        {R"({"ANTHROPIC_BASE_URL":"https://own.example","ANTHROPIC_AUTH_TOKEN":"later"})"_json, false,
         R"({"env":{"ANTHROPIC_AUTH_TOKEN":"later","ANTHROPIC_BASE_URL":"https://own.example"},
             "ZARV_OLD_ANTHROPIC_API_KEY":"old","ZARV_OLD_ANTHROPIC_AUTH_TOKEN":"old"})"_json},
        {R"({"ANTHROPIC_BASE_URL":"https://own.example"})"_json, false,
         R"({"env":{"ANTHROPIC_BASE_URL":"https://own.example"},"ZARV_OLD_ANTHROPIC_API_KEY":"old",
             "ZARV_OLD_ANTHROPIC_AUTH_TOKEN":"old"})"_json},
        // Each of a name that they had repeated stays, the one that counted last.
        {R"({"ANTHROPIC_BASE_URL":"https://own.example"})"_json, false,
         R"({"env":{"ANTHROPIC_BASE_URL":"https://own.example"},"ZARV_OLD_ANTHROPIC_API_KEY":"first",
             "ZARV_OLD_ANTHROPIC_API_KEY":"old","ZARV_OLD_ANTHROPIC_AUTH_TOKEN":"old"})"_json,
         R"({"ANTHROPIC_API_KEY":"first","ANTHROPIC_API_KEY":"old","ANTHROPIC_AUTH_TOKEN":"old"})"_json},
        {R"({"ANTHROPIC_BASE_URL":null,"ANTHROPIC_AUTH_TOKEN":null})"_json, false,
         R"({"env":{"ANTHROPIC_API_KEY":"old","ANTHROPIC_AUTH_TOKEN":"old"}})"_json},
        // Their key goes to the gateway beside our token: no longer connected as we connect it.
        {R"({"ANTHROPIC_API_KEY":"later","ANTHROPIC_MODEL":"later"})"_json, false,
         R"({"env":{"ANTHROPIC_API_KEY":"later","ANTHROPIC_AUTH_TOKEN":"old","ANTHROPIC_MODEL":"later"}})"_json},
        // Their own address again, the one that was set aside: it takes back its own token.
        {R"({"ANTHROPIC_BASE_URL":"https://own.example"})"_json, false,
         R"({"env":{"ANTHROPIC_AUTH_TOKEN":"old","ANTHROPIC_BASE_URL":"https://own.example"}})"_json,
         R"({"ANTHROPIC_BASE_URL":"https://own.example","ANTHROPIC_AUTH_TOKEN":"old"})"_json},
        // Our record, not the list, tells what is ours.
        {R"({"ZARV_MANAGED":"1","ANTHROPIC_API_KEY":"later","ANTHROPIC_MODEL":"later"})"_json, false,
         R"({"env":{"ANTHROPIC_API_KEY":"later","ANTHROPIC_AUTH_TOKEN":"old","ANTHROPIC_MODEL":"later"}})"_json},
        {R"({"ZARV_MANAGED":"0","ANTHROPIC_API_KEY":null})"_json, true,
         R"({"env":{"ANTHROPIC_API_KEY":"old","ANTHROPIC_AUTH_TOKEN":"old"}})"_json},
        {R"({"ZARV_MANAGED":null})"_json, true,
         R"({"env":{"ANTHROPIC_API_KEY":"old","ANTHROPIC_AUTH_TOKEN":"old"}})"_json},
        {R"({"ZARV_MANAGED":null,"ANTHROPIC_API_KEY":null})"_json, true,
         R"({"env":{"ANTHROPIC_API_KEY":"old","ANTHROPIC_AUTH_TOKEN":"old"}})"_json},
        // Nor are headers of the user's environment kept back without our empty ones.
        {R"({"ANTHROPIC_CUSTOM_HEADERS":null})"_json, true,
         R"({"env":{"ANTHROPIC_API_KEY":"old","ANTHROPIC_AUTH_TOKEN":"old"}})"_json},
    };
    must(connect("workbuddy"));
    for (const auto& [edit, still_connected, cleared, original] : cases) {
        for (const bool connects_again : {false, true}) {
            SCOPED_TRACE(edit.compact());
            put_file(claude_settings, Json(Json::Object{{"env", original}}).compact());
            must(commands.call("restore_saved_connection", client("claude-code")));
            auto settings = json_in(claude_settings);
            auto& env = *settings.find("env");
            for (const auto& [name, value] : *edit.object())
                if (env.set(name, value).is_null())
                    env.erase(name);
            put_file(claude_settings, settings.compact());
            const auto status = must(commands.call("claude_desktop_status"));
            EXPECT_EQ(status["claudeCodeConfigured"], still_connected);
            // Without the empty key, one in the user's environment goes to the gateway until they connect again.
            const bool sends_environments_key =
                still_connected && !(env.find("ANTHROPIC_API_KEY") && env.find("ANTHROPIC_CUSTOM_HEADERS"));
            EXPECT_EQ(status["claudeCodeConfigError"].is_null(), !sends_environments_key);
            // Their own address is not the gateway; their key beside ours asks to connect again.
            const bool users_key_at_gateway =
                env["ANTHROPIC_API_KEY"] == "later" && !env.find("ANTHROPIC_BASE_URL")->text()->contains("own");
            EXPECT_EQ(status["claudeCodeNotice"].is_null(), !users_key_at_gateway);
            EXPECT_THAT(text_or_empty(status["claudeCodeNotice"]),
                        HasSubstr(users_key_at_gateway ? "ANTHROPIC_API_KEY 不是本程序写入的" : ""));
            EXPECT_THAT(text_or_empty(status["claudeCodeConfigError"]),
                        HasSubstr(sends_environments_key ? "重新连接一次 Claude Code" : ""));
            // Each switch that the empty ones would keep back.
            EXPECT_THAT(text_or_empty(status["claudeCodeConfigError"]),
                        HasSubstr(sends_environments_key ? "CLAUDE_CODE_USE_ANTHROPIC_GOOGLE_CLOUD" : ""));

            if (connects_again) {
                must(commands.call("restore_saved_connection", client("claude-code")));
                EXPECT_EQ(json_in(claude_settings)["env"]["ANTHROPIC_API_KEY"], "");
                EXPECT_TRUE(must(commands.call("claude_desktop_status"))["claudeCodeConfigError"].is_null());
            }
            must(commands.call("clear_client_config", client("claude-code")));
            EXPECT_EQ(json_in(claude_settings).sorted(), cleared.sorted());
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
    EXPECT_EQ(json_in(claude_settings).sorted(),
              R"({"ZARV_OLD_ANTHROPIC_BASE_URL":"https://own.example","env":{"ANTHROPIC_API_KEY":"official"}})"_json);

    EXPECT_THAT(clear_after([](Json& env) { env.set("ANTHROPIC_AUTH_TOKEN", "rotated"); }),
                HasSubstr("仍会使用网关 https://gw.example"));
    EXPECT_EQ(json_in(claude_settings)["env"]["ANTHROPIC_BASE_URL"], "https://gw.example");
    // Nor is a key of the user's environment sent to the address that stays.
    EXPECT_EQ(json_in(claude_settings)["env"]["ANTHROPIC_API_KEY"], "");

    // Where nothing of theirs was set aside, nothing is said to wait.
    put_file(claude_settings, "{}");
    must(commands.call("restore_saved_connection", client("claude-code")));
    auto settings = json_in(claude_settings);
    settings.find("env")->set("ANTHROPIC_AUTH_TOKEN", "rotated");
    put_file(claude_settings, settings.compact());
    EXPECT_THAT(text_or_empty(must(commands.call("clear_client_config", client("claude-code")))["message"]),
                testing::AllOf(HasSubstr("仍会使用网关 https://gw.example"), Not(HasSubstr("ZARV_SAVED_"))));
}

TEST_F(Connections, ClaudeCodeHandsNothingOfTheUsersToTheCommandsThatItRuns) {
    const auto reconnect = [&] { must(commands.call("restore_saved_connection", client("claude-code"))); };
    const auto disconnect = [&] {
        return text_or_empty(must(commands.call("clear_client_config", client("claude-code")))["message"]);
    };
    const auto status = [&] { return must(commands.call("claude_desktop_status")); };
    const auto edit = [&](const std::function<void(Json & settings)>& change) {
        auto settings = json_in(claude_settings);
        change(settings);
        put_file(claude_settings, settings.compact());
    };
    const auto users = R"({"ANTHROPIC_API_KEY":"sk-ant-own","ANTHROPIC_AUTH_TOKEN":"own-token",
                           "ANTHROPIC_BASE_URL":"https://own.example","ANTHROPIC_CUSTOM_HEADERS":"X-Corp: own",
                           "CLAUDE_CODE_USE_BEDROCK":"1","ANTHROPIC_MODEL":"their-model"})"_json;
    const auto original = Json(Json::Object{{"model", "opus"}, {"env", users}});
    // Claude Code hands every value of "env" to each command, hook and MCP server that it starts, and so to the
    // gateway's model, which may run `env`.
    const auto env_holds_none_of_theirs = [&] {
        const auto settings = json_in(claude_settings);
        ASSERT_TRUE(settings["env"].object());
        for (const auto& [name, value] : *settings["env"].object()) {
            EXPECT_FALSE(name.starts_with("ZARV_SAVED_") || name.starts_with("ZARV_OLD_")) << name;
            EXPECT_FALSE(text_or_empty(value).contains("own")) << name;
        }
    };
    /// Moves what waits at the top level into "env", as the release before this one left it, and the model back.
    const auto as_left_before = [&](Json& settings) {
        auto& top = *settings.object();
        for (auto& member : top)
            if (member.first == "ZARV_SAVED_model")
                member.first = "model";
            else if (member.first.starts_with("ZARV_"))
                settings.find("env")->object()->push_back(member);
        std::erase_if(top, [](const auto& member) { return member.first.starts_with("ZARV_"); });
    };
    must(connect("workbuddy"));

    put_file(claude_settings, original.compact());
    reconnect();
    env_holds_none_of_theirs();
    // They point Claude Code elsewhere while connected, so what was set aside is retired.
    edit([](Json& settings) {
        settings.find("env")->set("ANTHROPIC_BASE_URL", "https://other.example");
        settings.find("env")->set("ANTHROPIC_AUTH_TOKEN", "other-token");
    });
    EXPECT_THAT(disconnect(), HasSubstr("以 ZARV_OLD_ 开头的名字留在 settings.json 中 env 之外，不起作用"));
    env_holds_none_of_theirs();
    EXPECT_EQ(json_in(claude_settings)["ZARV_OLD_ANTHROPIC_API_KEY"], "sk-ant-own");
    EXPECT_EQ(json_in(claude_settings)["ZARV_OLD_ANTHROPIC_CUSTOM_HEADERS"], "X-Corp: own");
    // Their models come back wherever they point.
    EXPECT_EQ(json_in(claude_settings)["env"]["ANTHROPIC_MODEL"], "their-model");
    EXPECT_EQ(json_in(claude_settings)["model"], "opus");

    // A file that the release before this one connected is mended by either, and needs attention until then.
    for (const bool connects : {true, false}) {
        SCOPED_TRACE(connects ? "connected again" : "disconnected");
        put_file(claude_settings, original.compact());
        reconnect();
        edit(as_left_before);
        const auto before = status();
        EXPECT_EQ(before["claudeCodeConfigured"], false);
        EXPECT_THAT(text_or_empty(before["claudeCodeNotice"]),
                    testing::AllOf(HasSubstr("env 里有 ZARV_SAVED_ANTHROPIC_API_KEY、"),
                                   HasSubstr("重新连接或断开一次"),
                                   HasSubstr("断开时能恢复的会以原来的名字回到 env 里")));
        EXPECT_EQ(before["claudeCodeHoldsOurSettings"], true);
        if (connects) {
            reconnect();
            env_holds_none_of_theirs();
            EXPECT_TRUE(status()["claudeCodeNotice"].is_null());
            EXPECT_THAT(disconnect(), HasSubstr("现在按你自己的设置访问 https://own.example"));
        } else {
            // All of it comes back into "env", as it stood before connecting.
            EXPECT_THAT(disconnect(), testing::AllOf(HasSubstr("现在按你自己的设置访问 https://own.example"),
                                                     Not(HasSubstr("env 之外"))));
        }
        EXPECT_EQ(json_in(claude_settings).sorted(), original.sorted());
    }
    // And so is one that it disconnected, retiring the user's own.
    put_file(claude_settings, R"({"env":{"ANTHROPIC_BASE_URL":"https://other.example",
                                         "ZARV_OLD_ANTHROPIC_API_KEY":"sk-ant-own"}})");
    const auto retired = status();
    EXPECT_THAT(text_or_empty(retired["claudeCodeNotice"]),
                testing::AllOf(HasSubstr("env 里有 ZARV_OLD_ANTHROPIC_API_KEY"), HasSubstr("请断开一次")));
    EXPECT_EQ(retired["claudeCodeHoldsOurSettings"], true);
    EXPECT_THAT(disconnect(),
                testing::AllOf(HasSubstr("旧版本放在 env 里的 ZARV_OLD_ANTHROPIC_API_KEY 已移到 env 之外"),
                               Not(HasSubstr("已移除网关配置"))));
    EXPECT_EQ(
        json_in(claude_settings),
        R"({"env":{"ANTHROPIC_BASE_URL":"https://other.example"},"ZARV_OLD_ANTHROPIC_API_KEY":"sk-ant-own"})"_json);
    EXPECT_TRUE(status()["claudeCodeNotice"].is_null());

    // What is retired stays beside what was retired before under the same name, each the user's.
    put_file(claude_settings, R"({"ZARV_OLD_ANTHROPIC_API_KEY":"sk-ant-older","ZARV_OLD_ANTHROPIC_AUTH_TOKEN":"older",
                                  "env":{"ANTHROPIC_API_KEY":"sk-ant-own","ANTHROPIC_AUTH_TOKEN":"own-token"}})");
    reconnect();
    edit([](Json& settings) { settings.find("env")->set("ANTHROPIC_AUTH_TOKEN", "renewed"); });
    reconnect();
    edit([](Json& settings) {
        settings.find("env")->set("ANTHROPIC_BASE_URL", "https://other.example");
        settings.find("env")->set("ANTHROPIC_AUTH_TOKEN", "other-token");
    });
    disconnect();
    const auto retired_as = [&](std::string_view name) {
        std::vector<Json> values;
        const auto settings = json_in(claude_settings);
        for (const auto& [setting, value] : *settings.object())
            if (setting == name)
                values.push_back(value);
        return values;
    };
    EXPECT_THAT(retired_as("ZARV_OLD_ANTHROPIC_API_KEY"),
                testing::ElementsAre(Json("sk-ant-older"), Json("sk-ant-own")));
    EXPECT_THAT(retired_as("ZARV_OLD_ANTHROPIC_AUTH_TOKEN"),
                testing::ElementsAre(Json("older"), Json("renewed"), Json("own-token")));
}

TEST_F(Connections, ClaudeCodesModelComesBackAsItStoodBeforeConnecting) {
    /// What the first start of a Claude Code new to the profile does to the model, as the real one did: the ids of
    /// older Opus models become "opus" in any case, and "opus" becomes "opus[1m]" beside ANTHROPIC_DEFAULT_OPUS_MODEL.
    const auto first_start = [&] {
        auto settings = json_in(claude_settings);
        if (!settings.find("model"))
            return;
        auto model = text_or_empty(settings["model"]);
        if (model.starts_with("claude-opus-4-0") || model.starts_with("claude-opus-4-1") ||
            model == "claude-opus-4-20250514")
            model = "opus";
        if (model == "opus" && settings["env"].find("ANTHROPIC_DEFAULT_OPUS_MODEL"))
            model = "opus[1m]";
        settings.set("model", model);
        put_file(claude_settings, settings.compact());
    };
    const auto set_model = [&](std::string_view model) {
        return [&, model = std::string(model)] {
            auto settings = json_in(claude_settings);
            settings.set("model", model);
            put_file(claude_settings, settings.compact());
        };
    };
    /// As the release before this one left it: the model in place.
    const auto left_in_place = [&] {
        auto settings = json_in(claude_settings);
        for (auto& member : *settings.object())
            if (member.first == "ZARV_SAVED_model")
                member.first = "model";
        put_file(claude_settings, settings.compact());
    };
    const struct {
        Json before;
        /// What the user, or a release before this one, does while connected, before Claude Code starts.
        std::function<void()> meanwhile;
        Json cleared;
        std::string_view said;
    } cases[] = {
        {R"({"model":"opus"})"_json, {}, R"({"model":"opus"})"_json, "已移除网关配置，其他设置保持不变。"},
        {R"({"model":"claude-opus-4-1"})"_json, {}, R"({"model":"claude-opus-4-1"})"_json, "其他设置保持不变"},
        {R"({"model":"opus[1m]"})"_json, {}, R"({"model":"opus[1m]"})"_json, "其他设置保持不变"},
        {R"({})"_json, {}, R"({})"_json, "其他设置保持不变"},
        // Their own choice while connected stands, and is said to.
        {R"({"model":"opus"})"_json, set_model("sonnet"), R"({"model":"sonnet"})"_json,
         "model 在连接期间被重新设置过，保留的是现在的值"},
        {R"({"model":"opus"})"_json, left_in_place, R"({"model":"opus[1m]"})"_json,
         "model 是 opus[1m]：连接期间第一次启动的 Claude Code 会把 opus 自动改成 opus[1m]"},
        // Connected again by this release, as the status asks where such a release left more: still not known for
        // theirs.
        {R"({"model":"opus"})"_json,
         [&] {
             left_in_place();
             first_start();
             must(commands.call("restore_saved_connection", client("claude-code")));
         },
         R"({"model":"opus[1m]"})"_json,
         "model 是 opus[1m]：连接期间第一次启动的 Claude Code 会把 opus 自动改成 opus[1m]"},
    };
    must(connect("workbuddy"));
    for (const auto& [before, meanwhile, cleared, said] : cases) {
        SCOPED_TRACE(before.compact());
        put_file(claude_settings, before.compact());
        must(commands.call("restore_saved_connection", client("claude-code")));
        if (meanwhile)
            meanwhile();
        first_start();
        EXPECT_THAT(text_or_empty(must(commands.call("clear_client_config", client("claude-code")))["message"]),
                    HasSubstr(said));
        EXPECT_EQ(json_in(claude_settings), cleared);
    }
}

TEST_F(Connections, ClaudeCodeReachesTheGatewayOnlyThroughUsAndGetsTheUsersOwnBack) {
    const auto record = own_data / "written-claude-code.json";
    const auto reconnect = [&] { must(commands.call("restore_saved_connection", client("claude-code"))); };
    const auto disconnect = [&] {
        return text_or_empty(must(commands.call("clear_client_config", client("claude-code")))["message"]);
    };
    const auto edit_env = [&](const std::function<void(Json::Object & env)>& edit) {
        auto settings = json_in(claude_settings);
        edit(*settings.find("env")->object());
        put_file(claude_settings, settings.compact());
    };
    const auto edit_top = [&](const std::function<void(Json::Object & top)>& edit) {
        auto settings = json_in(claude_settings);
        edit(*settings.object());
        put_file(claude_settings, settings.compact());
    };
    const auto renew_token = [&] {
        auto settings = json_in(claude_settings);
        settings.find("env")->set("ANTHROPIC_AUTH_TOKEN", "renewed");
        put_file(claude_settings, settings.compact());
    };
    const auto renamed_back = [&](std::string_view name) {
        return [&, name = std::string(name)] {
            edit_env([&](auto& env) {
                for (auto& variable : env)
                    if (variable.first == "ZARV_SAVED_" + name)
                        variable.first = name;
            });
        };
    };
    const auto own = R"({"ANTHROPIC_BASE_URL":"https://own.example","ANTHROPIC_AUTH_TOKEN":"mine"})"_json;
    const auto in_env = [](Json env) { return Json(Json::Object{{"env", std::move(env)}}); };
    /// What earlier releases wrote for the connection saved here, after setting aside the user's own key.
    const auto earlier = [&](std::string list, bool with_empty_key) {
        auto env = R"({"ZARV_SAVED_ANTHROPIC_API_KEY":"own","ANTHROPIC_BASE_URL":"https://gw.example",
                       "ANTHROPIC_AUTH_TOKEN":"sk-secret","ANTHROPIC_MODEL":"large","ANTHROPIC_DEFAULT_OPUS_MODEL":"large",
                       "ANTHROPIC_DEFAULT_SONNET_MODEL":"large","ANTHROPIC_DEFAULT_HAIKU_MODEL":"large"})"_json;
        if (with_empty_key)
            env.set("ANTHROPIC_API_KEY", "");
        env.set("ZARV_MANAGED", std::move(list));
        return in_env(std::move(env));
    };
    const auto six = "265e934f e8eb2c2b 63984791 5d7dd5c1 ed2e09fa 05fd4a02";
    const auto seven = fmt::format("{} {}", six, sha256_hex(R"(ANTHROPIC_API_KEY="")").substr(0, 8));
    // Which Claude Code hands to every command that it runs, until the file is connected or disconnected again.
    const auto kept_in_env = "env 里有 ZARV_SAVED_ANTHROPIC_API_KEY";
    const struct {
        std::string_view about;
        Json before;
        /// Whether this release connects it first; otherwise an earlier release did.
        bool connects = true;
        /// What the user does while connected.
        std::function<void()> meanwhile;
        /// What the file must hold while connected for Claude Code to send only our connection, as the real one
        /// showed: a setting of the path given, or none where null. Claude Code takes "" for unset.
        std::vector<std::pair<std::vector<std::string_view>, Json>> holds;
        /// Said by the status before disconnecting; connected where empty.
        std::string_view notice;
        /// What disconnecting leaves, and a part of what it says.
        Json cleared;
        std::string_view said = "其他设置保持不变";
    } histories[] = {
        {"1. their key helper, whose output would go along as x-api-key",
         R"({"apiKeyHelper":"print-key"})"_json,
         true,
         {},
         // A null would make Claude Code refuse the whole file.
         {{{"apiKeyHelper"}, nullptr}, {{"ZARV_SAVED_apiKeyHelper"}, "print-key"}},
         {},
         R"({"apiKeyHelper":"print-key"})"_json},
        {"1. their header helper, whose headers would go along and override any others",
         R"({"customHeadersHelper":"print-headers"})"_json,
         true,
         {},
         {{{"customHeadersHelper"}, nullptr}, {{"ZARV_SAVED_customHeadersHelper"}, "print-headers"}},
         {},
         R"({"customHeadersHelper":"print-headers"})"_json},
        {"2. their headers, which would go along",
         in_env(R"({"ANTHROPIC_CUSTOM_HEADERS":"X-Corp: SECRET"})"_json),
         true,
         {},
         {{{"env", "ANTHROPIC_CUSTOM_HEADERS"}, ""}},
         {},
         in_env(R"({"ANTHROPIC_CUSTOM_HEADERS":"X-Corp: SECRET"})"_json)},
        {"3. their cloud or provider, which would take Claude Code away from the gateway",
         in_env(R"({"CLAUDE_CODE_USE_BEDROCK":"1","CLAUDE_CODE_USE_VERTEX":"1","CLAUDE_CODE_USE_MANTLE":"1"})"_json),
         true,
         {},
         // Empty ones also keep back those of the user's environment.
         {{{"env", "CLAUDE_CODE_USE_BEDROCK"}, ""},
          {{"env", "CLAUDE_CODE_USE_VERTEX"}, ""},
          {{"env", "CLAUDE_CODE_USE_FOUNDRY"}, ""},
          {{"env", "CLAUDE_CODE_USE_MANTLE"}, ""},
          {{"env", "CLAUDE_CODE_USE_ANTHROPIC_AWS"}, ""},
          {{"env", "CLAUDE_CODE_USE_ANTHROPIC_GOOGLE_CLOUD"}, ""},
          {{"env", "ANTHROPIC_API_KEY"}, ""}},
         {},
         in_env(R"({"CLAUDE_CODE_USE_BEDROCK":"1","CLAUDE_CODE_USE_VERTEX":"1","CLAUDE_CODE_USE_MANTLE":"1"})"_json)},
        // Added by hand while connected: the status asks to connect again, which sets it aside.
        {"their key helper added while connected",
         R"({})"_json,
         true,
         [&] { edit_top([](auto& top) { top.emplace_back("apiKeyHelper", "print-key"); }); },
         {},
         "apiKeyHelper",
         R"({"apiKeyHelper":"print-key"})"_json},
        {"their header helper renamed back while connected",
         R"({"customHeadersHelper":"print-headers"})"_json,
         true,
         [&] {
             edit_top([](auto& top) {
                 for (auto& setting : top)
                     if (setting.first == "ZARV_SAVED_customHeadersHelper")
                         setting.first = "customHeadersHelper";
             });
         },
         {},
         "customHeadersHelper",
         R"({"customHeadersHelper":"print-headers"})"_json},
        {"a provider switched on while connected",
         R"({})"_json,
         true,
         [&] { edit_env([](auto& env) { env.emplace_back("CLAUDE_CODE_USE_ANTHROPIC_AWS", "1"); }); },
         {},
         "CLAUDE_CODE_USE_ANTHROPIC_AWS",
         in_env(R"({"CLAUDE_CODE_USE_ANTHROPIC_AWS":"1"})"_json)},
        // As Claude Code reads a switch, "2" is off.
        {"a provider switched off while connected",
         R"({})"_json,
         true,
         [&] { edit_env([](auto& env) { env.emplace_back("CLAUDE_CODE_USE_BEDROCK", "2"); }); },
         {},
         {},
         in_env(R"({"CLAUDE_CODE_USE_BEDROCK":"2"})"_json)},
        // Renewed twice: the token that the connection replaced last is the one that stays.
        {"4. a token renewed by hand, then connected again to another address",
         in_env(own),
         true,
         [&] {
             for (int round = 0; round < 2; ++round) {
                 renew_token();
                 must(connect("workbuddy", connection_to("https://other.example/v1")));
                 reconnect();
             }
         },
         {},
         {},
         R"({"env":{"ANTHROPIC_BASE_URL":"https://own.example","ANTHROPIC_AUTH_TOKEN":"mine"},
             "ZARV_OLD_ANTHROPIC_AUTH_TOKEN":"renewed"})"_json,
         "https://own.example"},
        {"5. a fingerprint cut and a value changed by hand",
         in_env(R"({"ANTHROPIC_API_KEY":"own"})"_json),
         true,
         [&] {
             edit_env([](auto& env) {
                 for (auto& [name, value] : env)
                     if (name == "ZARV_MANAGED")
                         value = replace_all(*value.text(), sha256_hex(R"(ANTHROPIC_API_KEY="")").substr(0, 8), "");
                     else if (name == "ANTHROPIC_DEFAULT_HAIKU_MODEL")
                         value = "mine";
             });
         },
         {},
         {},
         in_env(R"({"ANTHROPIC_API_KEY":"own","ANTHROPIC_DEFAULT_HAIKU_MODEL":"mine"})"_json)},
        {"6. set up by hand for the gateway",
         in_env(R"({"ANTHROPIC_BASE_URL":"https://gw.example",
                                                         "ANTHROPIC_AUTH_TOKEN":"sk-secret"})"_json),
         false,
         {},
         {},
         "不是本程序写入的",
         in_env(R"({"ANTHROPIC_BASE_URL":"https://gw.example","ANTHROPIC_AUTH_TOKEN":"sk-secret"})"_json),
         "没有找到本程序写入的网关配置"},
        // As the gateway's own instructions may give it.
        {"6. set up by hand for the gateway, with a slash at the end",
         in_env(R"({"ANTHROPIC_BASE_URL":"https://gw.example/","ANTHROPIC_AUTH_TOKEN":"sk-secret"})"_json),
         false,
         {},
         {},
         "不是本程序写入的",
         in_env(R"({"ANTHROPIC_BASE_URL":"https://gw.example/","ANTHROPIC_AUTH_TOKEN":"sk-secret"})"_json),
         "没有找到本程序写入的网关配置"},
        {"6. and then connected",
         in_env(R"({"ANTHROPIC_BASE_URL":"https://gw.example",
                                           "ANTHROPIC_AUTH_TOKEN":"sk-secret"})"_json),
         true,
         {},
         {{{"ZARV_SAVED_ANTHROPIC_BASE_URL"}, "https://gw.example"}},
         {},
         in_env(R"({"ANTHROPIC_BASE_URL":"https://gw.example","ANTHROPIC_AUTH_TOKEN":"sk-secret"})"_json),
         "它们也指向网关 https://gw.example"},
        {"7. disconnected beside a renewed token, then connected again",
         in_env(own),
         true,
         [&] {
             renew_token();
             EXPECT_THAT(disconnect(), HasSubstr("仍会使用网关 https://gw.example"));
             EXPECT_THAT(text_or_empty(must(commands.call("claude_desktop_status"))["claudeCodeNotice"]),
                         HasSubstr("不是本程序写入的"));
             reconnect();
         },
         {},
         {},
         R"({"env":{"ANTHROPIC_BASE_URL":"https://own.example","ANTHROPIC_AUTH_TOKEN":"mine"},
             "ZARV_OLD_ANTHROPIC_AUTH_TOKEN":"renewed"})"_json,
         "https://own.example"},
        {"8. their token renamed back beside ours",
         in_env(R"({"ANTHROPIC_AUTH_TOKEN":"mine"})"_json),
         true,
         renamed_back("ANTHROPIC_AUTH_TOKEN"),
         {},
         {},
         in_env(R"({"ANTHROPIC_AUTH_TOKEN":"mine"})"_json)},
        {"8. their model renamed back beside ours",
         in_env(R"({"ANTHROPIC_MODEL":"mine"})"_json),
         true,
         renamed_back("ANTHROPIC_MODEL"),
         {},
         {},
         in_env(R"({"ANTHROPIC_MODEL":"mine"})"_json)},
        {"8. their key added above ours",
         in_env(R"({"A":"1"})"_json),
         true,
         [&] { edit_env([](auto& env) { env.insert(env.begin(), {"ANTHROPIC_API_KEY", "added"}); }); },
         {},
         {},
         in_env(R"({"ANTHROPIC_API_KEY":"added","A":"1"})"_json)},
        // What the record does not know is the user's, even what was ours once: it comes back as it was restored.
        {"restored from Backups after disconnecting, then connected again",
         in_env(R"({"ANTHROPIC_API_KEY":"own"})"_json),
         true,
         [&] {
             const auto connected = content_of(claude_settings);
             disconnect();
             put_file(claude_settings, connected);
             EXPECT_THAT(text_or_empty(must(commands.call("claude_desktop_status"))["claudeCodeNotice"]),
                         HasSubstr("不是本程序写入的"));
             reconnect();
         },
         {},
         {},
         R"({"ZARV_SAVED_ANTHROPIC_API_KEY":"own","env":{"ANTHROPIC_BASE_URL":"https://gw.example",
                    "ANTHROPIC_AUTH_TOKEN":"sk-secret","ANTHROPIC_API_KEY":"","ANTHROPIC_MODEL":"large",
                    "ANTHROPIC_DEFAULT_OPUS_MODEL":"large","ANTHROPIC_DEFAULT_SONNET_MODEL":"large",
                    "ANTHROPIC_DEFAULT_HAIKU_MODEL":"large","ANTHROPIC_CUSTOM_HEADERS":"","CLAUDE_CODE_USE_BEDROCK":"",
                    "CLAUDE_CODE_USE_VERTEX":"","CLAUDE_CODE_USE_FOUNDRY":"","CLAUDE_CODE_USE_MANTLE":"",
                    "CLAUDE_CODE_USE_ANTHROPIC_AWS":"","CLAUDE_CODE_USE_ANTHROPIC_GOOGLE_CLOUD":""}})"_json,
         "它们也指向网关 https://gw.example"},
        // Nothing tells ours then: it all stays, and what was set aside does not come back beside the gateway.
        {"our record lost and our list deleted",
         in_env(R"({"ANTHROPIC_API_KEY":"own"})"_json),
         true,
         [&] {
             std::ignore = platform::remove_file(record);
             edit_env([](auto& env) {
                 std::erase_if(env, [](const auto& variable) { return variable.first == "ZARV_MANAGED"; });
             });
         },
         {},
         "断开不会改动它们；",
         R"({"ZARV_SAVED_ANTHROPIC_API_KEY":"own","env":{"ANTHROPIC_BASE_URL":"https://gw.example",
                    "ANTHROPIC_AUTH_TOKEN":"sk-secret","ANTHROPIC_API_KEY":"","ANTHROPIC_MODEL":"large",
                    "ANTHROPIC_DEFAULT_OPUS_MODEL":"large","ANTHROPIC_DEFAULT_SONNET_MODEL":"large",
                    "ANTHROPIC_DEFAULT_HAIKU_MODEL":"large","ANTHROPIC_CUSTOM_HEADERS":"","CLAUDE_CODE_USE_BEDROCK":"",
                    "CLAUDE_CODE_USE_VERTEX":"","CLAUDE_CODE_USE_FOUNDRY":"","CLAUDE_CODE_USE_MANTLE":"",
                    "CLAUDE_CODE_USE_ANTHROPIC_AWS":"","CLAUDE_CODE_USE_ANTHROPIC_GOOGLE_CLOUD":""}})"_json,
         "没有找到本程序写入的网关配置，没有做任何改动"},
        // What an earlier release set aside in "env" comes back into it, under its own name, as it stood.
        {"earlier release, listed as 1",
         earlier("1", false),
         false,
         {},
         {},
         kept_in_env,
         in_env(R"({"ANTHROPIC_API_KEY":"own"})"_json)},
        {"earlier release, six fingerprints",
         earlier(six, false),
         false,
         {},
         {},
         kept_in_env,
         in_env(R"({"ANTHROPIC_API_KEY":"own"})"_json)},
        {"earlier release, six fingerprints, and a model set by hand since",
         [&] {
             auto file = earlier(six, false);
             file.find("env")->set("ANTHROPIC_MODEL", "mine");
             return file;
         }(),
         false,
         {},
         {},
         kept_in_env,
         in_env(R"({"ANTHROPIC_API_KEY":"own","ANTHROPIC_MODEL":"mine"})"_json)},
        // An empty key adds no credential, whichever list it stands beside.
        {"earlier release, listed as 1, with the empty key",
         earlier("1", true),
         false,
         {},
         {},
         kept_in_env,
         in_env(R"({"ANTHROPIC_API_KEY":"own"})"_json)},
        {"earlier release, six fingerprints, with the empty key",
         earlier(six, true),
         false,
         {},
         {},
         kept_in_env,
         in_env(R"({"ANTHROPIC_API_KEY":"own"})"_json)},
        {"earlier release, seven fingerprints",
         earlier(seven, true),
         false,
         {},
         {},
         kept_in_env,
         in_env(R"({"ANTHROPIC_API_KEY":"own"})"_json)},
        // Earlier releases did not set it aside, so it reaches the gateway until Claude Code is connected again.
        {"earlier release, with their key helper",
         [&] {
             auto file = earlier(six, false);
             file.set("apiKeyHelper", "print-key");
             return file;
         }(),
         false,
         {},
         {},
         "apiKeyHelper 不是本程序写入的",
         R"({"apiKeyHelper":"print-key","env":{"ANTHROPIC_API_KEY":"own"}})"_json},
        {"earlier release, then connected",
         earlier(six, false),
         false,
         reconnect,
         {},
         {},
         in_env(R"({"ANTHROPIC_API_KEY":"own"})"_json)},
    };
    std::set<std::string> salts;
    for (const auto& history : histories) {
        SCOPED_TRACE(history.about);
        std::ignore = platform::remove_file(record);
        must(connect("workbuddy"));
        put_file(claude_settings, history.before.compact());
        if (history.connects) {
            reconnect();
            // Digests alone, so no key of ours or of the user's; and salted anew for each record, so that none can
            // be looked up in a table of digests of short secrets.
            const auto written = json_in(record);
            for (const auto* list : {&written["written"], &written["setAside"]})
                for (const auto& digest : *list->array()) {
                    const auto text = text_or_empty(digest);
                    EXPECT_TRUE(text.size() == 64 && std::ranges::all_of(text, is_hex_digit)) << text;
                }
            EXPECT_EQ(std::ranges::count(*written["written"].array(),
                                         Json(sha256_hex(R"(ANTHROPIC_AUTH_TOKEN="sk-secret")"))),
                      0);
            EXPECT_TRUE(salts.insert(text_or_empty(written["salt"])).second);
        }
        for (const auto& [path, value] : history.holds) {
            const auto settings = json_in(claude_settings);
            const Json* found = &settings;
            for (const auto key : path)
                found = found ? found->find(key) : nullptr;
            // None is none: a setting of null is another thing to Claude Code.
            EXPECT_EQ(found ? std::optional(*found) : std::nullopt,
                      value.is_null() ? std::nullopt : std::optional(value))
                << path.back();
        }
        if (history.meanwhile)
            history.meanwhile();

        const auto status = must(commands.call("claude_desktop_status"));
        EXPECT_EQ(status["claudeCodeConfigured"], history.notice.empty());
        EXPECT_THAT(text_or_empty(status["claudeCodeNotice"]), HasSubstr(history.notice));
        EXPECT_EQ(status["claudeCodeNotice"].is_null(), history.notice.empty());

        EXPECT_THAT(disconnect(), HasSubstr(history.said));
        EXPECT_EQ(json_in(claude_settings).sorted(), history.cleared.sorted());
        // Nor is a name left twice, where a value of the user's would stay beside another that counts.
        std::set<std::string> names;
        const auto left = json_in(claude_settings);
        for (const auto& member : *left.object())
            EXPECT_TRUE(names.insert(member.first).second) << member.first;
        EXPECT_EQ(must(commands.call("claude_desktop_status"))["claudeCodeConfigured"], false);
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
    EXPECT_EQ(must(commands.call("get_codex_proxy")),
              R"({"proxy":"http://127.0.0.1:7890","variable":"HTTPS_PROXY","others":[]})"_json);
    must(set(nullptr));
    EXPECT_EQ(must(commands.call("get_codex_proxy")), nullptr);
}

/// Codex takes one proxy, but no line of the user's is lost: those that the form neither showed nor set stay as
/// comments, which Codex does not read. No answer holds a value, which may hold a password.
TEST_F(Connections, TheProxyFormTurnsTheUsersOtherProxyLinesIntoComments) {
    const auto file = home / ".codex" / ".env";
    const auto set = [&](Json proxy) { return commands.call("set_codex_proxy", Json::Object{{"proxy", proxy}}); };
    const std::string others =
        "HTTP_PROXY=\"http://bob:S3cretPW@corp:3128\"\nexport all_proxy=\"socks5://corp:1080\"\n";
    for (const auto* proxy : {"http://127.0.0.1:7890", ""}) {
        SCOPED_TRACE(proxy);
        const auto before = "KEY='x'\nHTTPS_PROXY=\"http://shown:1\"\n" + others;
        put_file(file, before);
        EXPECT_EQ(must(commands.call("get_codex_proxy")),
                  R"({"proxy":"http://shown:1","variable":"HTTPS_PROXY","others":["HTTP_PROXY","all_proxy"]})"_json);

        const auto backups = own_data / "Backups" / "codex";
        must(platform::remove_tree(backups));
        const auto answer = must(set(proxy));
        const auto backup = backups / to_path(names_in(backups).at(0));
        EXPECT_EQ(content_of(backup), before);
        EXPECT_EQ(
            answer["notice"],
            fmt::format("{} 里原来的 HTTPS_PROXY 行已{}，改动前的文件备份在 {}。"
                        "{} 里另有 2 行代理设置（HTTP_PROXY、all_proxy）已改为注释，不再生效；删去行首的 # 即可恢复。",
                        file, *proxy ? "换成新的代理" : "删除", backup, file));
        const auto kept =
            "KEY='x'\n# HTTP_PROXY=\"http://bob:S3cretPW@corp:3128\"\n# export all_proxy=\"socks5://corp:1080\"\n";
        EXPECT_EQ(content_of(file), *proxy ? kept + fmt::format("HTTPS_PROXY=\"{}\"\n", proxy) : kept);
        EXPECT_EQ(
            must(commands.call("get_codex_proxy")),
            *proxy ? must(Json::parse(fmt::format(R"({{"proxy":"{}","variable":"HTTPS_PROXY","others":[]}})", proxy)))
                   : Json());
        // The comments stay as they are, and only a proxy that the form set goes.
        EXPECT_EQ(text_or_empty(must(set(nullptr))["notice"]).empty(), !*proxy);
        EXPECT_EQ(content_of(file), kept);
    }
}

/// Codex 0.177 took its proxy from a file with a comment in GBK, though from no value that is not UTF-8: the form shows
/// the one it takes and keeps every other line byte for byte, and leaves a file with a NUL as it is.
TEST_F(Connections, TheProxyFormKeepsLinesThatAreNotUtf8) {
    const auto file = home / ".codex" / ".env";
    const auto set = [&](Json proxy) { return commands.call("set_codex_proxy", Json::Object{{"proxy", proxy}}); };
    put_file(file,
             "# \xB4\xFA\xC0\xED\nHTTPS_PROXY=\"http://bob:S3cretPW@corp:3128\"\nALL_PROXY=\"http://\xB4\xFA:1\"\n");
    EXPECT_EQ(must(commands.call("get_codex_proxy")),
              R"({"proxy":"http://bob:S3cretPW@corp:3128","variable":"HTTPS_PROXY","others":["ALL_PROXY"]})"_json);
    must(set("http://127.0.0.1:7890"));
    EXPECT_EQ(content_of(file),
              "# \xB4\xFA\xC0\xED\n# ALL_PROXY=\"http://\xB4\xFA:1\"\nHTTPS_PROXY=\"http://127.0.0.1:7890\"\n");

    const std::string with_nul("HTTPS_PROXY=\"http://corp:3128\"\n\0", 32);
    put_file(file, with_nul);
    for (const auto& proxy : {Json("http://127.0.0.1:7890"), Json()})
        EXPECT_EQ(error_of(set(proxy)), fmt::format("{} 不是 UTF-8 文本，文件未被改动。", file));
    EXPECT_EQ(content_of(file), with_nul);
}

/// Codex 0.177 sent none of its requests through HTTP_PROXY alone, but handed it to the commands that it ran: the form
/// neither shows it as Codex's proxy, with its password, nor drops it when it saves.
TEST_F(Connections, AnHttpProxyIsNotCodexsAndStaysAfterASave) {
    const auto file = home / ".codex" / ".env";
    put_file(file, "HTTP_PROXY=\"http://bob:S3cretPW@corp:3128\"\n");
    EXPECT_EQ(must(commands.call("get_codex_proxy")), nullptr);

    const auto answer = must(commands.call("set_codex_proxy", Json::Object{{"proxy", "http://127.0.0.1:7890"}}));
    EXPECT_EQ(answer["notice"],
              fmt::format("{} 里另有 1 行代理设置（HTTP_PROXY）已改为注释，不再生效；删去行首的 # 即可恢复。", file));
    EXPECT_EQ(content_of(file),
              "# HTTP_PROXY=\"http://bob:S3cretPW@corp:3128\"\nHTTPS_PROXY=\"http://127.0.0.1:7890\"\n");
}

} // namespace
} // namespace helmwise::test
