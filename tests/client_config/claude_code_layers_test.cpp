#include "client_config/connections.h"
#include "client_config/json_config.h"
#include "platform/files.h"

namespace helmwise::test {
namespace {

struct ClaudeCodeLayers : Connections {
    Result<Json> connect_claude_code() const {
        return commands.call("restore_saved_connection", client("claude-code"));
    }
    Json status() const { return must(commands.call("claude_desktop_status")); }
};

TEST_F(ClaudeCodeLayers, ItsFilesAreWhereClaudeConfigDirSays) {
    must(connect("workbuddy"));
    const auto elsewhere = root / "claude home";
    set_variable("CLAUDE_CONFIG_DIR", to_text(elsewhere));
    must(connect_claude_code());
    EXPECT_EQ(json_in(elsewhere / "settings.json")["env"]["ANTHROPIC_BASE_URL"], "https://gw.example");
    EXPECT_FALSE(std::filesystem::exists(home / ".claude"));
    EXPECT_EQ(status()["claudeCodeConfigPath"], to_text(elsewhere / "settings.json"));
    EXPECT_EQ(status()["claudeCodeConfigured"], true);
    must(commands.call("clear_client_config", client("claude-code")));
    EXPECT_EQ(json_in(elsewhere / "settings.json"), Json::Object{});

    // Earlier releases wrote ~/.claude all the same. Started in the home folder, Claude Code reads that file as the
    // project's, and hands its "env" to every command that it runs.
    put_file(claude_settings, R"({"env":{"ZARV_SAVED_ANTHROPIC_API_KEY":"sk-ant-own","ANTHROPIC_MODEL":"large"}})");
    must(connect_claude_code());
    EXPECT_THAT(text_or_empty(status()["claudeCodeNotice"]),
                testing::AllOf(HasSubstr(to_text(claude_settings)), HasSubstr("ZARV_SAVED_ANTHROPIC_API_KEY")));
    must(commands.call("clear_client_config", client("claude-code")));
    EXPECT_THAT(text_or_empty(status()["claudeCodeNotice"]), HasSubstr("ZARV_SAVED_ANTHROPIC_API_KEY"));
    put_file(claude_settings, R"({"env":{"ANTHROPIC_MODEL":"large"},"ZARV_SAVED_ANTHROPIC_API_KEY":"sk-ant-own"})");
    EXPECT_TRUE(status()["claudeCodeNotice"].is_null());
    // Where it is Claude Code's own file, the status says so once.
    set_variable("CLAUDE_CONFIG_DIR", to_text(home / ".claude/"));
    put_file(claude_settings, R"({"env":{"ZARV_SAVED_ANTHROPIC_API_KEY":"sk-ant-own"}})");
    EXPECT_THAT(
        text_or_empty(status()["claudeCodeNotice"]),
        testing::AllOf(HasSubstr("ZARV_SAVED_ANTHROPIC_API_KEY"), testing::Not(HasSubstr("CLAUDE_CONFIG_DIR"))));
    std::ignore = platform::remove_file(claude_settings);
    std::ignore = platform::remove_empty_folder(home / ".claude");

    // Claude Code takes an empty variable for none, and any other from the folder where it was started.
    set_variable("CLAUDE_CONFIG_DIR", "");
    must(connect_claude_code());
    EXPECT_EQ(json_in(claude_settings)["env"]["ANTHROPIC_BASE_URL"], "https://gw.example");
    set_variable("CLAUDE_CONFIG_DIR", "claude");
    EXPECT_EQ(
        error_of(connect_claude_code()),
        "环境变量 CLAUDE_CONFIG_DIR（claude）不是完整路径，Claude Code 会按它各自启动时的当前目录去找，没法确定它用的是哪个文件夹。请把它改成完整路径再试。");
}

TEST_F(ClaudeCodeLayers, ManagedSettingsThatUndoTheConnectionAreNamedAndNotConnected) {
    using Files = std::vector<std::pair<std::string_view, std::string_view>>;
    const struct {
        Files files;
        /// The file and the setting that keep Claude Code from our connection alone, or nothing. Where the setting
        /// begins with a space, it says what is wrong with the whole file.
        std::string_view file, setting;
    } rows[] = {
        {{{"managed-settings.json", R"({"env":{"ANTHROPIC_API_KEY":"sk-company"}})"}},
         "managed-settings.json",
         "env.ANTHROPIC_API_KEY"},
        {{{"managed-settings.json", R"({"env":{"ANTHROPIC_AUTH_TOKEN":"company"}})"}},
         "managed-settings.json",
         "env.ANTHROPIC_AUTH_TOKEN"},
        {{{"managed-settings.json", R"({"env":{"ANTHROPIC_CUSTOM_HEADERS":"X-Company: secret"}})"}},
         "managed-settings.json",
         "env.ANTHROPIC_CUSTOM_HEADERS"},
        {{{"managed-settings.json", R"({"env":{"ANTHROPIC_BASE_URL":"https://company.example"}})"}},
         "managed-settings.json",
         "env.ANTHROPIC_BASE_URL"},
        {{{"managed-settings.json", R"({"env":{"CLAUDE_CODE_USE_BEDROCK":1}})"}},
         "managed-settings.json",
         "env.CLAUDE_CODE_USE_BEDROCK"},
        {{{"managed-settings.json", R"({"env":{"CLAUDE_CODE_USE_VERTEX":"yes"}})"}},
         "managed-settings.json",
         "env.CLAUDE_CODE_USE_VERTEX"},
        // As Claude Code reads a switch: only these few values turn it on, in any case.
        {{{"managed-settings.json", R"({"env":{"CLAUDE_CODE_USE_FOUNDRY":" On "}})"}},
         "managed-settings.json",
         "env.CLAUDE_CODE_USE_FOUNDRY"},
        {{{"managed-settings.json", R"({"env":{"CLAUDE_CODE_USE_MANTLE":true}})"}},
         "managed-settings.json",
         "env.CLAUDE_CODE_USE_MANTLE"},
        {{{"managed-settings.json", R"({"env":{"CLAUDE_CODE_USE_BEDROCK":"2","CLAUDE_CODE_USE_VERTEX":"enabled"}})"}},
         "",
         ""},
        {{{"managed-settings.json", R"({"apiKeyHelper":"get-key"})"}}, "managed-settings.json", "apiKeyHelper"},
        {{{"managed-settings.json", R"({"customHeadersHelper":"get-headers"})"}},
         "managed-settings.json",
         "customHeadersHelper"},
        {{{"managed-settings.json", R"({"forceLoginMethod":"console"})"}}, "managed-settings.json", "forceLoginMethod"},
        {{{"managed-settings.json", R"({"forceLoginOrgUUID":""})"}}, "managed-settings.json", "forceLoginOrgUUID"},
        {{{"managed-settings.json", R"({"allowedProviders":["anthropic","bedrock"]})"}},
         "managed-settings.json",
         "allowedProviders"},
        // Only an address of ours pinned beside it lets Claude Code reach a gateway.
        {{{"managed-settings.json", R"({"allowedProviders":["customEndpoint"]})"}},
         "managed-settings.json",
         "allowedProviders"},
        {{{"managed-settings.json",
           R"({"allowedProviders":["customEndpoint"],"env":{"ANTHROPIC_BASE_URL":"https://GW.example/"}})"},
          {"managed-settings.d/10.json", R"({"allowedProviders":["bedrock"]})"}},
         "",
         ""},
        {{{"managed-settings.d/10-company.json", R"({"env":{"ANTHROPIC_API_KEY":"sk-company"}})"}},
         "managed-settings.d/10-company.json",
         "env.ANTHROPIC_API_KEY"},
        // Drop-ins go over the file in the order of their names, and each setting of the last that has it counts.
        {{{"managed-settings.json", R"({"env":{"ANTHROPIC_API_KEY":"sk-company"}})"},
          {"managed-settings.d/10.json", R"({"env":{"ANTHROPIC_API_KEY":""}})"}},
         "",
         ""},
        {{{"managed-settings.d/20.json", R"({"env":{"ANTHROPIC_CUSTOM_HEADERS":"X-Company: secret"}})"},
          {"managed-settings.d/10.json", R"({"env":{"ANTHROPIC_CUSTOM_HEADERS":"","A":"1"}})"}},
         "managed-settings.d/20.json",
         "env.ANTHROPIC_CUSTOM_HEADERS"},
        {{{"managed-settings.d/.10.json", R"({"apiKeyHelper":"get-key"})"},
          {"managed-settings.d/10.txt", R"({"apiKeyHelper":"get-key"})"},
          {"managed-settings.d/10.json/managed-settings.json", R"({"apiKeyHelper":"get-key"})"}},
         "",
         ""},
        // Claude Code then refuses to start.
        {{{"managed-settings.json", "{}"}, {"managed-settings.d/10.json", "{ broken"}},
         "managed-settings.d/10.json",
         " 不是有效的 JSON 对象，Claude Code 会因此拒绝启动"},
        {{{"managed-settings.json",
           R"({"env":{"CLAUDE_CODE_USE_BEDROCK":"0","ANTHROPIC_API_KEY":"","ANTHROPIC_BASE_URL":"https://gw.example"},"apiKeyHelper":""})"}},
         "",
         ""},
    };
    must(connect("workbuddy"));
    for (const auto& row : rows) {
        std::ignore = platform::remove_tree(claude_code_managed);
        must(commands.call("clear_client_config", client("claude-code")));
        for (const auto& [file, content] : row.files)
            put_file(claude_code_managed / to_path(file), content);
        const auto named_file = (claude_code_managed / to_path(row.file)).make_preferred();
        const auto named = row.setting.starts_with(' ') ? to_text(named_file) + std::string(row.setting)
                                                        : fmt::format("{} 里的 {}", named_file, row.setting);
        const auto connected = connect_claude_code();
        if (row.file.empty()) {
            EXPECT_TRUE(connected) << row.files.back().second;
            EXPECT_EQ(status()["claudeCodeConfigured"], true) << row.files.back().second;
            continue;
        }
        const auto left = content_of(claude_settings);
        EXPECT_THAT(error_of(connected), HasSubstr(named)) << row.files.back().second;
        EXPECT_EQ(content_of(claude_settings), left);

        // Set by the administrator after connecting.
        std::ignore = platform::remove_tree(claude_code_managed);
        must(connect_claude_code());
        for (const auto& [file, content] : row.files)
            put_file(claude_code_managed / to_path(file), content);
        EXPECT_EQ(status()["claudeCodeConfigured"], false) << row.files.back().second;
        EXPECT_THAT(text_or_empty(status()["claudeCodeNotice"]), HasSubstr(named));
        EXPECT_EQ(status()["claudeCodeHoldsOurSettings"], true);
    }
}

} // namespace
} // namespace helmwise::test
