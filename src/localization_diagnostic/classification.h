#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Each function that returns a text returns one that carries a diagnostic; see diagnostic.h.
namespace helmwise {

/// A message that has a record keeps it: the tool knows better than our guess. `step` must be one of the step words.
std::string attach_failure_diagnostic(std::string_view step, std::string_view message, std::string_view tool_version);

std::string attach_rollback_outcome(std::string_view message, bool succeeded, std::string_view tool_version);
std::string attach_exit_code(std::string_view message, std::int32_t exit_code, std::string_view tool_version);

/// For a run whose result did not pass the check, after the rollback that followed.
std::string postcheck_failure_message(std::string_view detail, const std::optional<std::string>& rollback_error,
                                      std::string_view tool_version);

/// Whether the text shows that Codex was left untouched, so that there is nothing to roll back.
bool failed_before_changes(std::string_view text);

} // namespace helmwise
