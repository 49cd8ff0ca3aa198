#include "codex_localization/tool_run.h"

#include "base/text.h"
#include "codex_install/launch_command.h"
#include "codex_localization/tool_folder.h"
#include "codex_localization/tool_lines.h"
#include "codex_localization/transaction.h"
#include "localization_diagnostic/classification.h"
#include "process/pipe_reader.h"

namespace helmwise {
namespace {

using enum ToolRunError::Tool;

std::string put_journal_back(const LocalizationTransaction& transaction, const std::string& failure) {
    const auto restored = transaction.put_back();
    return restored ? failure : fmt::format("{}；恢复原事务记录失败：{}", failure, restored.error());
}

/// Returns the failure, with what was done about it.
std::string recover_failed_install_run(const ToolRun& run, const LocalizationTransaction& transaction,
                                       std::string_view message) {
    const auto failure = attach_failure_diagnostic("tool_start", message, LOCALIZATION_TOOL_VERSION);
    if (failed_before_changes(failure))
        return put_journal_back(transaction, failure);

    const auto undone = run_localization_tool(run.undoing());
    if (undone)
        discard_localization_journal();
    const auto text = undone ? fmt::format("{}；已恢复汉化前状态", failure)
                             : fmt::format("{}；恢复汉化前状态失败：{}；已保留事务记录", failure,
                                           without_diagnostics(undone.error()));
    return attach_rollback_outcome(text, undone.has_value(), LOCALIZATION_TOOL_VERSION);
}

/// Returns the exit code. The end of the output is not waited for: a Codex that the tool starts may hold the pipes.
IoResult<int> follow_output(const ToolRun& run, CapturedChild& tool) {
    LineFollower output;
    const auto report = [&](std::string_view bytes) {
        for (const auto& line : output.new_lines(bytes))
            run.report_line(line, shown_text(line));
    };
    while (true) {
        if (const auto exit_code = TRY(tool.child.wait_for(50ms))) {
            tool.wait_for_pipes(2s);
            report(tool.output.bytes() + '\n');
            return *exit_code;
        }
        report(tool.output.bytes());
    }
}

ToolOutcome attempt_hidden(const ToolRun& run, const ProcessCommand& command) {
    auto tool = CapturedChild::start(command);
    if (!tool)
        return tool_failure(fmt::format("启动 Codex 汉化工具失败：{}", tool.error()), never_started);
    const auto exit_code = follow_output(run, *tool);
    if (!exit_code)
        return tool_failure(fmt::format("等待 Codex 汉化工具失败：{}", exit_code.error()), out_of_sight);
    if (*exit_code == 0)
        return {};

    const auto errors = decode_utf8_lossy(tool->errors.bytes());
    const auto lines = split_lines(errors);
    return exit_failure(join(std::vector<std::string>(lines.begin(), lines.end()), "；"), *exit_code);
}

} // namespace

Result<ProcessCommand> ToolRun::command(const std::optional<Path>& log) const {
    auto command = TRY(localization_tool_command());
    auto& arguments = command.arguments;
    arguments.emplace_back(id_of(mode));
    if (log)
        arguments.insert(arguments.end(), {"--log-file", to_text(*log)});
    arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
    // Only a run that may start Codex gets the key; an install is told not to.
    if (installs())
        arguments.emplace_back("--no-relaunch");
    else
        give_users_api_key(command);
    return command;
}

void ToolRun::report(std::optional<std::uint8_t> percent, std::string_view detail) const {
    progress.send(
        {installs() ? LocalizationStage::applying : LocalizationStage::restoring, percent, std::string(detail)});
}

void ToolRun::report_line(std::string_view line, std::string_view shown) const {
    const auto detail = shown.contains(diagnostic_marker) ? without_diagnostics(shown) : std::string(shown);
    if (!detail.empty())
        report(tool_step_percent(line), detail);
}

std::unexpected<ToolRunError> exit_failure(std::string_view said, int exit_code,
                                           const std::optional<LocalizationDiagnostic>& diagnostic) {
    std::string message(said);
    if (without_diagnostics(said).empty())
        message += fmt::format("\nCodex 汉化工具退出码：{}", exit_code);
    if (diagnostic)
        message = embed_localization_diagnostic(message, *diagnostic);
    return tool_failure(attach_exit_code(message, exit_code, LOCALIZATION_TOOL_VERSION));
}

Result<> run_with_recovery(const ToolRun& run, const std::function<ToolOutcome()>& attempt) {
    if (!run.installs())
        return attempt();

    const auto transaction = TRY(LocalizationTransaction::open());
    const auto outcome = attempt();
    if (!outcome && outcome.error().tool == never_started)
        return std::unexpected(put_journal_back(transaction, outcome.error()));
    if (!outcome && outcome.error().tool == out_of_sight)
        return outcome;

    const auto completed = outcome ? transaction.complete() : Result<>(outcome);
    if (!completed)
        return std::unexpected(recover_failed_install_run(run, transaction, completed.error()));
    return {};
}

Result<> run_localization_tool(const ToolRun& run) {
    const auto command = TRY(run.command());
    return run_with_recovery(run, [&] { return attempt_hidden(run, command); });
}

} // namespace helmwise
