#pragma once

#include "codex_localization/progress.h"
#include "localization_diagnostic/diagnostic.h"
#include "platform/process.h"

namespace helmwise {

enum class ToolMode { install, uninstall };

constexpr auto enum_ids(ToolMode) {
    return std::to_array<std::string_view>({"install", "uninstall"});
}

/// One job for the localization tool.
struct ToolRun {
    ToolMode mode;
    LocalizationChannel progress;
    /// See `codex_path_arguments`.
    std::vector<std::string> extra_arguments;

    bool installs() const { return mode == ToolMode::install; }
    ToolRun undoing() const { return {ToolMode::uninstall, progress, extra_arguments}; }
    /// With a log, the tool writes its lines there.
    Result<ProcessCommand> command(const std::optional<Path>& log = {}) const;

    /// Under the stage of the mode.
    void report(std::optional<std::uint8_t> percent, std::string_view detail) const;
    /// A line of the tool's without its diagnostics, unless that leaves nothing to show.
    void report_line(std::string_view line, std::string_view shown) const;
};

struct ToolRunError : Failure {
    /// What became of the tool decides what can be undone.
    enum class Tool { failed, never_started, out_of_sight };
    Tool tool = Tool::failed;
};

using ToolOutcome = Result<void, ToolRunError>;

inline std::unexpected<ToolRunError> tool_failure(std::string message,
                                                  ToolRunError::Tool tool = ToolRunError::Tool::failed) {
    return std::unexpected(ToolRunError{{std::move(message)}, tool});
}

/// With the tool's diagnostic, or one of ours, and in it the exit code. `said` need hold no word for the user.
std::unexpected<ToolRunError> exit_failure(std::string_view said, int exit_code,
                                           const std::optional<LocalizationDiagnostic>& diagnostic = {});

/// Keeps the journal around an attempt to install, and undoes one that fails. The failure may carry a diagnostic.
Result<> run_with_recovery(const ToolRun& run, const std::function<ToolOutcome()>& attempt);

/// Hidden, with the user's own rights, and for as long as it takes.
Result<> run_localization_tool(const ToolRun& run);

} // namespace helmwise
