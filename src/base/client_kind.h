#pragma once

#include <array>
#include <string_view>
#include <utility>

namespace helmwise {

/// `claude` is Claude Desktop.
enum class ClientKind { codex, workbuddy, claude, claude_code };

constexpr auto enum_ids(ClientKind) {
    return std::to_array<std::string_view>({"codex", "workbuddy", "claude", "claude-code"});
}

/// The name in texts for the user.
constexpr std::string_view display_name(ClientKind kind) {
    return std::array{"Codex", "WorkBuddy", "Claude Desktop", "Claude Code"}[std::to_underlying(kind)];
}

/// The name in the client log.
constexpr std::string_view log_name(ClientKind kind) {
    return std::array{"Codex", "WorkBuddy", "Claude", "ClaudeCode"}[std::to_underlying(kind)];
}

/// The client's family: the name of its backup folder and the target of its profiles.
constexpr std::string_view target_id(ClientKind kind) {
    return std::array{"codex", "workbuddy", "claude", "claude"}[std::to_underlying(kind)];
}

} // namespace helmwise
