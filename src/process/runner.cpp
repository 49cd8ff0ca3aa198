#include "process/runner.h"

#include "base/text.h"
#include "process/pipe_reader.h"

namespace helmwise {
namespace {

auto whole_seconds(Duration limit) {
    return std::chrono::floor<std::chrono::seconds>(limit).count();
}

std::unexpected<ProcessRunError> run_failure(std::string message, bool timed_out = false) {
    return std::unexpected(ProcessRunError{{std::move(message)}, timed_out});
}

} // namespace

Result<ProcessOutput, ProcessRunError> run_process_with_timeout(const ProcessCommand& command, Duration limit) {
    auto run = CapturedChild::start(command);
    if (!run)
        return run_failure(run.error());

    const Stopwatch watch;
    const auto exit_code = run->child.wait_for(limit);
    if (!exit_code)
        return run_failure(fmt::format("等待 Windows 安装进程失败：{}", exit_code.error()));
    if (!*exit_code) {
        run->child.kill();
        return run_failure(fmt::format("Windows 安装进程超时（{} 秒）", whole_seconds(limit)), true);
    }

    // All that the child wrote is in the pipes by now. If they stay open, a grandchild holds them.
    run->wait_for_pipes(std::clamp<Duration>(limit - watch.elapsed(), 50ms, 5s));
    return ProcessOutput{run->output.bytes(), run->errors.bytes(), **exit_code};
}

Result<ProcessOutput> run_installer_command(const ProcessCommand& command, Duration limit) {
    auto run = TRY(explain(CapturedChild::start(command, 65'536), "启动 {} 失败：{}", command.program));

    const Stopwatch watch;
    const auto exit_code = run.child.wait_for(limit);
    if (!exit_code) {
        std::ignore = kill_process_tree(run.child);
        return fail("等待安装进程失败：{}", exit_code.error());
    }
    if (*exit_code && run.wait_for_pipes(limit - watch.elapsed())) {
        TRY(run.output.status());
        TRY(run.errors.status());
        return ProcessOutput{run.output.bytes(), run.errors.bytes(), **exit_code};
    }

    if (const auto killed = kill_process_tree(run.child); !killed) {
        run.child.kill();
        return fail("安装超时，但未能确认子进程已停止：{}", killed.error());
    }
    return fail("安装超过 {} 秒仍未结束，已中止", whole_seconds(limit));
}

Result<> kill_process_tree(platform::Child& child) {
    const ProcessCommand taskkill{"taskkill.exe", {"/PID", std::to_string(child.id()), "/T", "/F"}};
    if (TRY(run_process_with_timeout(taskkill, no_time_limit)).exit_code != 0)
        return fail("无法终止安装进程树");
    std::ignore = child.wait_for(no_time_limit);
    return {};
}

std::string process_failure_text(const ProcessOutput& output) {
    const auto errors = non_blank(decode_utf8_lossy(output.standard_error));
    const auto printed = non_blank(decode_utf8_lossy(output.standard_output));
    if (errors && printed)
        return fmt::format("{}\n[stdout] {}", *errors, *printed);
    return errors ? *errors : printed ? *printed : fmt::format("安装进程退出码：{}", output.exit_code);
}

std::string windows_error_detail(std::string_view text) {
    const auto whole = trim(text);
    if (whole.empty())
        return "Windows 未返回错误详情";
    const auto kept = take_characters(whole, 2000);
    return fmt::format("{}{}", kept, kept.size() < whole.size() ? "…" : "");
}

} // namespace helmwise
