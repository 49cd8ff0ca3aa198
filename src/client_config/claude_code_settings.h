#pragma once

#include "base/json.h"
#include "base/text.h"

#include <array>
#include <string_view>

// Settings of Claude Code that would add a credential of someone else's to our connection, or take Claude Code away
// from it: in the user's settings.json, which we set aside, and in an administrator's managed settings, which we
// cannot change.
namespace helmwise {

/// Commands at the top level whose output goes to the gateway beside ours: a key, and headers that override
/// ANTHROPIC_CUSTOM_HEADERS.
inline constexpr std::array<std::string_view, 2> claude_code_helper_settings{"apiKeyHelper", "customHeadersHelper"};

/// Each turns Claude Code to a cloud of the user's or to another provider, where it is switched on.
inline constexpr std::array<std::string_view, 6> claude_code_provider_switches{
    "CLAUDE_CODE_USE_BEDROCK", "CLAUDE_CODE_USE_VERTEX",        "CLAUDE_CODE_USE_FOUNDRY",
    "CLAUDE_CODE_USE_MANTLE",  "CLAUDE_CODE_USE_ANTHROPIC_AWS", "CLAUDE_CODE_USE_ANTHROPIC_GOOGLE_CLOUD"};

/// As Claude Code reads a switch: "1", "true", "yes" or "on" in any case, blanks around it aside, or a number or
/// boolean that it writes so. Any other value, "2" among them, leaves it off.
inline bool is_switched_on(const Json& value) {
    const auto text = to_ascii_lower(trim(value.text() ? *value.text() : value.compact()));
    return text == "1" || text == "true" || text == "yes" || text == "on";
}

} // namespace helmwise
