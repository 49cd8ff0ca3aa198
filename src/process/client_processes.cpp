#include "process/client_processes.h"

#include "base/text.h"
#include "process/runner.h"

namespace helmwise {
namespace {

/// The command-line Codex, its TUI and its app-server alike, is one native program, which its node wrapper starts and
/// outlives by no more than an instant. On Windows "Codex.exe" names it already.
ProcessNames codex_process_names() {
    ProcessNames names{"ChatGPT.exe", "Codex.exe"};
    if (auto cli = platform::program_file_name("codex"); !equals_ignore_ascii_case(cli, names.back()))
        names.push_back(std::move(cli));
    return names;
}

/// The command-line Codex leaves this behind, beside the app-server that its TUI starts, and it stays after that
/// app-server has been stopped. It updates the app-server and holds no login.
bool is_codexs_updater(const platform::RunningProcess& process) {
    static const std::vector<std::string> updating{"app-server", "daemon", "pid-update-loop"};
    return process.image_name == platform::program_file_name("codex") &&
           platform::process_arguments(process.id) == updating;
}

} // namespace

ProcessNames client_process_names(ClientKind kind) {
    switch (kind) {
    case ClientKind::codex: return codex_process_names();
    case ClientKind::workbuddy: return {"WorkBuddy.exe"};
    case ClientKind::claude: return {"claude.exe", "Claude.exe"};
    case ClientKind::claude_code: return {"claude.exe"};
    }
    std::unreachable();
}

bool is_any_process_running(const ProcessNames& names) {
    for (const auto& process : platform::running_processes())
        for (const auto& name : names)
            if (!is_blank(name) && equals_ignore_ascii_case(process.image_name, trim(name)) &&
                !is_codexs_updater(process))
                return true;
    return false;
}

CodexProgram running_codex_program() {
    auto names = client_process_names(ClientKind::codex);
    // Only where it has a name of its own is the command-line program's in the list: on Windows "Codex.exe" is either.
    const auto command_line = platform::program_file_name("codex");
    const bool apart = std::erase_if(names, [&](const auto& name) { return name == command_line; }) > 0;
    if (is_any_process_running(names))
        return CodexProgram::desktop;
    return apart && is_any_process_running({command_line}) ? CodexProgram::command_line : CodexProgram::none;
}

bool wait_for_any_process(const ProcessNames& names, Duration limit) {
    return wait_until([&] { return is_any_process_running(names); }, limit, 250ms);
}

Result<> kill_processes_by_name(const ProcessNames& names, Duration pause) {
    const auto all_gone = [&] { return !is_any_process_running(names); };
    for (int pass = 0; pass < 3; ++pass) {
        if (all_gone())
            return {};
        if (pass > 0)
            std::this_thread::sleep_for(2 * pause);
        for (const auto& name : names)
            std::ignore = run_process_with_timeout({"taskkill.exe", {"/IM", name, "/T", "/F"}}, no_time_limit);
        if (wait_until(all_gone, 25 * pause, pause))
            return {};
    }
    return fail(
        "{0} 正在运行，已尝试自动关闭但没能结束它。请打开任务管理器（Ctrl+Shift+Esc），在「详细信息」里找到 {0} 结束任务，再点一次安装。",
        join(names, "、"));
}

} // namespace helmwise
