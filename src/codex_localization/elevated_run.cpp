/*
 * Runs the localization tool hidden or with administrator rights, and learns the result of an
 * elevated run from its log. The choice between the two is made first by where Codex lies, then by
 * the text of a hidden run's error. An elevated attempt starts the tool, then polls the log until
 * an exit line gives the outcome or the limit passes. Lines read on the way are reported at once,
 * and the latest are kept to explain a failure.
 */
#include "codex_localization/elevated_run.h"

#include "base/text.h"
#include "codex_install/discovery.h"
#include "codex_localization/paths.h"
#include "codex_localization/tool_lines.h"
#include "platform/desktop.h"
#include "platform/environment.h"

namespace helmwise {
namespace {

/// The log of an elevated tool, read as it grows.
class ToolLog {
public:
    // Both arguments are kept by reference and must outlive this object.
    ToolLog(const ToolRun& run, const Path& path) : run_(run), path_(path) {}

    /// Reports what is new. Nothing until the exit line has come.
    std::optional<ToolOutcome> read_on() {
        constexpr std::string_view exit_mark = "[zarv-exit] ";
        // The file may not be there yet, or be locked for the moment.
        for (const auto& line : follower_.new_lines(platform::read_file(path_).value_or(""))) {
            // The exit line ends the reading, so a diagnostic has to stand before it to reach the
            // outcome.
            if (const auto trimmed = trim(line); trimmed.starts_with(exit_mark))
                return outcome_of(trim(trimmed.substr(exit_mark.size())));
            if (line.starts_with(diagnostic_marker))
                diagnostic_ = parse_tool_diagnostic(line);
            else
                show(line);
        }
        return std::nullopt;
    }

private:
    void show(std::string_view line) {
        constexpr std::size_t remembered = 6;
        const auto shown = shown_log_text(line);
        run_.report_line(line, shown);
        // A line with nothing to show is still reported, but takes no place among the remembered
        // ones.
        if (!shown.empty())
            recent_.emplace_back(shown);
        if (recent_.size() > remembered)
            recent_.erase(recent_.begin());
    }

    ToolOutcome outcome_of(std::string_view number) const {
        const auto exit_code = parse_integer<std::int32_t>(number);
        if (!exit_code)
            return tool_failure("汉化工具结束标记无效，无法确认成功。");
        // Zero means success even if a diagnostic was read before.
        if (*exit_code == 0)
            return {};
        // Lines "a" and "b" with exit code 5 give "a；b（退出码：5）"; with no lines remembered the text
        // stays empty.
        const auto said = recent_.empty() ? "" : fmt::format("{}（退出码：{}）", join(recent_, "；"), *exit_code);
        return exit_failure(said, *exit_code, diagnostic_);
    }

    const ToolRun& run_;
    const Path& path_;
    LineFollower follower_;
    std::vector<std::string> recent_;
    std::optional<LocalizationDiagnostic> diagnostic_;
};

ToolOutcome attempt_elevated(const ToolRun& run, const ProcessCommand& command, const Path& log_file,
                             const LogWatch& watch) {
    // Attempts of one run share this path. An exit line left from an earlier one would be taken
    // for the result of the new one.
    std::ignore = platform::remove_file(log_file);
    run.report(60, "需要管理员权限改写 Codex 官方安装目录，请在系统弹窗中点「是」…");
    if (!platform::start_elevated(command))
        return tool_failure(
            "写入 Codex 官方安装目录需要管理员权限，本次授权已取消；请重新点「一键汉化」并在系统弹窗中选择「是」。");

    ToolLog log(run, log_file);
    std::optional<ToolOutcome> outcome;
    // The condition stores what it read, so once the wait succeeds the outcome is set and may be
    // dereferenced.
    if (!wait_until([&] { return (outcome = log.read_on()).has_value(); }, watch.limit, watch.interval))
        return tool_failure("汉化工具运行超过 15 分钟仍未结束，请重试。");
    return *outcome;
}

bool is_codex_protected() {
    const auto install = detect_active_codex_install();
    return install && has_path_component(install->root, "WindowsApps");
}

// The error is matched as text: one with "EPERM" in it leads to a second, elevated run, while one
// with none of these words is returned as it is.
bool calls_for_elevation(std::string_view failure) {
    return contains_any(failure, {"[zarv-need-admin]", "[zarv-need-devmode]", "系统受保护目录", "EPERM", "EACCES",
                                  "以管理员身份重新运行"});
}

} // namespace

Result<> run_localization_tool_elevated(const ToolRun& run, const LogWatch& watch) {
    // Mode, process id and time keep runs from reading each other's logs.
    const auto log_file =
        platform::temporary_folder() / fmt::format("zarv-codex-zh-cn-{}-{}-{}.log", id_of(run.mode),
                                                   platform::current_process_id(), unix_nanoseconds());
    auto command = TRY(run.command(log_file));
    command.working_folder = command.program.parent_path().make_preferred();
    return run_with_recovery(run, [&] { return attempt_elevated(run, command, log_file, watch); });
}

Result<> run_localization_tool_with_elevation(const ToolRun& run, bool user_is_admin) {
    // For an administrator the first test already fails, so Codex is not looked up and the hidden
    // run comes first.
    if (!user_is_admin && is_codex_protected())
        return run_localization_tool_elevated(run);

    auto hidden = run_localization_tool(run);
    if (hidden || !calls_for_elevation(hidden.error()))
        return hidden;
    run.report(60, "此步骤需要管理员权限，正在重新申请…");
    return run_localization_tool_elevated(run);
}

} // namespace helmwise
