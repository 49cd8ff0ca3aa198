#pragma once

#include "base/service_profile.h"

// Claude Desktop keeps its gateways in a configuration library: "_meta.json" lists them and names the one that is
// applied, and each has a file beside it. One of them is ours; the others are never touched.
namespace helmwise {

struct ClaudeDesktopStatus {
    bool configured = false;
    std::optional<std::string> api_base;
    std::optional<std::string> model;
    Path config_path;
    /// Claude Code is no part of the detection, so its state comes along with its sibling's.
    bool claude_code_configured = false;
    Path claude_code_config_path;
    std::optional<std::string> claude_code_api_base;
    std::optional<std::string> claude_code_model;
    std::optional<std::string> claude_code_config_error;
    std::optional<std::string> claude_code_notice;
    bool claude_code_holds_our_settings = false;

    void describe(Fields& fields) {
        fields.required("configured", configured);
        fields.optional("apiBase", api_base);
        fields.optional("model", model);
        fields.required("configPath", config_path);
        fields.required("claudeCodeConfigured", claude_code_configured);
        fields.required("claudeCodeConfigPath", claude_code_config_path);
        fields.optional("claudeCodeApiBase", claude_code_api_base);
        fields.optional("claudeCodeModel", claude_code_model);
        fields.optional("claudeCodeConfigError", claude_code_config_error);
        fields.optional("claudeCodeNotice", claude_code_notice);
        fields.required("claudeCodeHoldsOurSettings", claude_code_holds_our_settings);
    }
};

/// A client whose files cannot be read counts as not configured, so that it does not hide the other's state.
Result<ClaudeDesktopStatus> claude_desktop_status();
/// What `apply_claude_desktop_config` would do, in the user's words. Refuses what it would refuse before writing, and
/// writes nothing.
Result<std::vector<std::string>> plan_claude_desktop_config(const ServiceDevovurion& input);
/// Also saves the connection.
Result<ClaudeDesktopStatus> apply_claude_desktop_config(const ServiceDevovurion& input);
/// Brings back the entry that was applied before ours, if it is still there.
Result<ClaudeDesktopStatus> disable_claude_desktop_config();

} // namespace helmwise
