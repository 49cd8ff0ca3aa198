#pragma once

#include "base/record.h"

namespace helmwise {

/// What the tool's "status --json" says.
struct ToolStatus {
    bool codex_found = false;
    std::optional<std::string> codex_path;
    bool patch_installed = false;
    bool asar_localized = false;
    bool runtime_localized = false;
    bool locale_zh_cn = false;
    std::uint64_t plugins_localized = 0;
    std::uint64_t plugins_total = 0;
    /// Whether the translations have been seen on a page of the running Codex, and how many.
    bool runtime_verified = false;
    std::uint64_t runtime_translated_count = 0;
    bool ready_to_install = false;
    std::vector<std::string> messages;

    void describe(Fields& fields);
};

/// Finds the report among the other lines of one stream, which may be UTF-8 or UTF-16LE.
Result<ToolStatus> parse_tool_status_output(std::string_view bytes);

/// Names the parts of the patch that the tool does not confirm.
std::string incomplete_localization_message(const ToolStatus& status);

} // namespace helmwise
