#include "localization_diagnostic/diagnostic.h"

#include "base/encoding.h"
#include "base/text.h"

namespace helmwise {
namespace {

constexpr std::size_t max_record_characters = 2048;
constexpr std::size_t max_system_codes = 4;

bool has_known_words(const LocalizationDiagnostic& diagnostic) {
    // clang-format off
    return is_one_of(diagnostic.step, {
               "preflight", "find_source", "find_install", "resource_preflight", "developer_mode",
               "language_pack_download", "language_pack_extract", "tool_start", "stop_processes", "write_access",
               "backup", "copy_package", "rewrite_manifest", "register_package", "patch_asar", "patch_webview",
               "locale_plugins", "postcheck", "restore", "launch", "unknown"}) &&
           is_one_of(diagnostic.category, {
               "permission_denied", "uac_cancelled", "source_missing", "checksum_mismatch", "disk_full",
               "verification_failed", "timeout", "network", "unknown", "process_busy", "developer_mode",
               "invalid_resource", "unsupported_package", "registration_failed"}) &&
           is_one_of(diagnostic.install_kind, {"portable", "registered", "unmanaged", "unknown"}) &&
           is_one_of(diagnostic.package_identity, {
               "OpenAI.Codex", "OpenAI.Codex.ZARV", "OpenAI.Codex_customer-install", "unknown"}) &&
           is_one_of(diagnostic.rollback, {"not_attempted", "succeeded", "failed"});
    // clang-format on
}

bool is_tool_version(std::string_view text) {
    return !text.empty() && text.size() <= 40 && is_ascii_digit(text.front()) && is_alphanumeric_or(text, "+-.");
}

bool is_errno_name(std::string_view text) {
    return is_one_of(text, {"EPERM", "EBUSY", "EACCES", "ENOSPC", "ENOENT", "ETIMEDOUT"});
}

void keep_if(std::optional<std::string>& detail, bool (*is_valid)(std::string_view)) {
    if (detail && !is_valid(*detail))
        detail.reset();
}

std::optional<LocalizationDiagnostic> read_leading_record(std::string_view text) {
    const auto json = Json::take(text);
    if (!json || !json->object())
        return std::nullopt;
    auto diagnostic = from_json<LocalizationDiagnostic>(*json);
    return diagnostic ? normalize_localization_diagnostic(std::move(*diagnostic)) : std::nullopt;
}

std::string_view trim_separators(std::string_view text) {
    for (auto size = text.npos; text.size() != size;) {
        size = text.size();
        text = trim(text);
        for (const std::string_view semicolon : {";", "；"}) {
            if (text.starts_with(semicolon))
                text.remove_prefix(semicolon.size());
            if (text.ends_with(semicolon))
                text.remove_suffix(semicolon.size());
        }
    }
    return text;
}

} // namespace

bool is_system_code(std::string_view text) {
    return text.starts_with("0x") && is_hex(text.substr(2), 8);
}

std::optional<LocalizationDiagnostic> normalize_localization_diagnostic(LocalizationDiagnostic diagnostic) {
    if (diagnostic.version != 1 || !has_known_words(diagnostic))
        return std::nullopt;
    keep_if(diagnostic.tool_version, is_tool_version);
    keep_if(diagnostic.system_code, is_system_code);
    keep_if(diagnostic.errno_name, is_errno_name);
    if (auto& codes = diagnostic.system_codes) {
        std::erase_if(*codes, [](const auto& code) { return !is_system_code(code); });
        codes->resize(std::min(codes->size(), max_system_codes));
    }
    return diagnostic;
}

std::optional<LocalizationDiagnostic> parse_tool_diagnostic(std::string_view text) {
    while (const auto around = split_once(text, diagnostic_marker)) {
        text = around->second;
        if (auto diagnostic = read_leading_record(take_characters(text, max_record_characters)))
            return diagnostic;
    }
    return std::nullopt;
}

std::string strip_diagnostic_markers(std::string_view text) {
    std::string stripped(text);
    while (auto around = split_once(stripped, diagnostic_marker)) {
        auto& [before, after] = *around;
        if (!Json::take(after))
            break;
        stripped.erase(before.size(), stripped.size() - before.size() - after.size());
    }
    return std::string(trim_separators(stripped));
}

std::string without_diagnostics(std::string_view text) {
    auto rest = strip_diagnostic_markers(text);
    for (std::size_t broken; (broken = rest.find(diagnostic_marker)) != rest.npos;) {
        const auto end = std::min(rest.find('\n', broken), rest.find("；", broken));
        rest = strip_diagnostic_markers(rest.erase(broken, end - broken));
    }
    return rest;
}

std::string embed_localization_diagnostic(std::string_view message, const LocalizationDiagnostic& diagnostic) {
    return fmt::format("{}{}\n{}", diagnostic_marker, to_json(diagnostic).compact(), strip_diagnostic_markers(message));
}

} // namespace helmwise
