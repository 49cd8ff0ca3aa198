#include "localization_diagnostic/classification.h"

#include "base/text.h"
#include "localization_diagnostic/diagnostic.h"

namespace helmwise {
namespace {

std::optional<std::string> extract_system_code(std::string_view lowered) {
    const auto code = lowered.substr(std::min(lowered.find("0x"), lowered.size()), 10);
    return is_system_code(code) ? std::optional<std::string>(code) : std::nullopt;
}

std::string classify_localization_failure(std::string_view step, std::string_view lowered) {
    if (contains_any(lowered, {"0x800704c7", "取消"}))
        return "uac_cancelled";
    if (contains_any(lowered, {"sha-256", "sha256"}))
        return "checksum_mismatch";
    if (contains_any(lowered, {"0x80070070", "空间不足"}))
        return "disk_full";
    if (contains_any(lowered, {"0x80070005", "拒绝访问", "permission denied", "access is denied"}))
        return "permission_denied";
    if (contains_any(lowered, {"超时", "timed out"}))
        return "timeout";
    if (contains_any(lowered, {"未找到", "尚未安装", "cannot find module", "not found"}))
        return "source_missing";
    if (step == "language_pack_download")
        return "network";
    return step == "postcheck" ? "verification_failed" : "unknown";
}

LocalizationDiagnostic guess_diagnostic(std::string_view step, std::string_view message,
                                        std::string_view tool_version) {
    const auto lowered = to_ascii_lower(message);
    const auto code = extract_system_code(lowered);
    return {
        .step = std::string(step),
        .category = classify_localization_failure(step, lowered),
        .tool_version = std::string(tool_version),
        .system_code = code,
        .system_codes = code.transform([](const std::string& only) { return std::vector{only}; }),
    };
}

LocalizationDiagnostic diagnostic_of(std::string_view message, std::string_view tool_version) {
    return parse_tool_diagnostic(message).value_or(guess_diagnostic("unknown", message, tool_version));
}

} // namespace

std::string attach_failure_diagnostic(std::string_view step, std::string_view message, std::string_view tool_version) {
    if (parse_tool_diagnostic(message))
        return std::string(message);
    return embed_localization_diagnostic(message, guess_diagnostic(step, message, tool_version));
}

std::string attach_rollback_outcome(std::string_view message, bool succeeded, std::string_view tool_version) {
    auto diagnostic = diagnostic_of(message, tool_version);
    diagnostic.rollback = succeeded ? "succeeded" : "failed";
    return embed_localization_diagnostic(message, diagnostic);
}

std::string attach_exit_code(std::string_view message, std::int32_t exit_code, std::string_view tool_version) {
    auto diagnostic = diagnostic_of(message, tool_version);
    diagnostic.exit_code = exit_code;
    return embed_localization_diagnostic(message, diagnostic);
}

std::string postcheck_failure_message(std::string_view detail, const std::optional<std::string>& rollback_error,
                                      std::string_view tool_version) {
    const auto classified =
        attach_failure_diagnostic("postcheck", fmt::format("汉化后置校验未通过（{}）", detail), tool_version);
    const auto note =
        rollback_error ? fmt::format("回滚失败：{}", strip_diagnostic_markers(*rollback_error)) : "已执行回滚";
    return attach_rollback_outcome(fmt::format("{}；{}", classified, note), !rollback_error, tool_version);
}

bool failed_before_changes(std::string_view text) {
    const auto diagnostic = parse_tool_diagnostic(text);
    return diagnostic && (diagnostic->category == "uac_cancelled" ||
                          is_one_of(diagnostic->step, {"preflight", "find_source", "find_install", "developer_mode",
                                                       "resource_preflight"}));
}

} // namespace helmwise
