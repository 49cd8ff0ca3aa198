#pragma once

#include "base/record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A diagnostic rides inside the text of a failed localization, as a marker followed by JSON, so that one text serves
// both telemetry and the user. The localization tool prints it the same way.
namespace helmwise {

inline constexpr std::string_view diagnostic_marker = "[zarv-diagnostic] ";

/// The words are texts because reading checks no vocabulary; `normalize_localization_diagnostic` does.
struct LocalizationDiagnostic {
    std::uint8_t version = 1;
    std::string step = "unknown";
    std::string category = "unknown";
    std::string install_kind = "unknown";
    std::string package_identity = "unknown";
    std::string rollback = "not_attempted";
    std::optional<std::string> tool_version;
    std::optional<std::string> system_code;
    std::optional<std::vector<std::string>> system_codes;
    std::optional<std::string> errno_name;
    std::optional<std::int32_t> exit_code;

    void describe(Fields& fields) {
        fields.required("version", version);
        fields.required("step", step);
        fields.required("category", category);
        fields.required("installKind", install_kind);
        fields.required("packageIdentity", package_identity);
        fields.required("rollback", rollback);
        fields.optional("toolVersion", tool_version, left_out);
        fields.optional("systemCode", system_code, left_out);
        fields.optional("systemCodes", system_codes, left_out);
        fields.optional("errno", errno_name, left_out);
        fields.optional("exitCode", exit_code, left_out);
    }
};

/// "0x" and eight hexadecimal digits.
bool is_system_code(std::string_view text);

/// Nothing for another version or an unknown word. A detail of the wrong form is dropped alone.
std::optional<LocalizationDiagnostic> normalize_localization_diagnostic(LocalizationDiagnostic diagnostic);

/// The first valid record in the text, normalised.
std::optional<LocalizationDiagnostic> parse_tool_diagnostic(std::string_view text);

/// The text without its records, up to the first that is not JSON, and without loose semicolons.
std::string strip_diagnostic_markers(std::string_view text);
/// The text for the user: a record that is not JSON goes too, with the rest of its line or clause.
std::string without_diagnostics(std::string_view text);

/// The record on a line of its own, then the stripped message.
std::string embed_localization_diagnostic(std::string_view message, const LocalizationDiagnostic& diagnostic);

} // namespace helmwise
