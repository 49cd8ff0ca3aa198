#include "client_config/connections.h"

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

    // Claude Code takes an empty variable for none, and any other from the folder where it was started.
    set_variable("CLAUDE_CONFIG_DIR", "");
    must(connect_claude_code());
    EXPECT_EQ(json_in(claude_settings)["env"]["ANTHROPIC_BASE_URL"], "https://gw.example");
    set_variable("CLAUDE_CONFIG_DIR", "claude");
    EXPECT_EQ(
        error_of(connect_claude_code()),
        "环境变量 CLAUDE_CONFIG_DIR（claude）不是完整路径，Claude Code 会按它各自启动时的当前目录去找，没法确定它用的是哪个文件夹。请把它改成完整路径再试。");
}

} // namespace
} // namespace helmwise::test
