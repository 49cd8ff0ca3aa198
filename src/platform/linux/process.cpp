#include "platform/process.h"

#include "base/cleanup.h"
#include "base/text.h"
#include "platform/linux/posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

namespace helmwise::platform {
namespace {

std::vector<std::string> environment_for(const ProcessCommand& command) {
    const auto named = [](std::string_view name) {
        return [prefix = fmt::format("{}=", name)](const std::string& entry) { return entry.starts_with(prefix); };
    };
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry)
        entries.emplace_back(*entry);
    std::erase_if(entries, named(api_key_variable));
    for (const auto& [name, value] : command.environment) {
        std::erase_if(entries, named(name));
        if (value)
            entries.push_back(name + "=" + *value);
    }
    return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

void redirect(posix_spawn_file_actions_t& actions, int stream, const File* file) {
    if (file)
        posix_spawn_file_actions_adddup2(&actions, static_cast<int>(file->native()), stream);
    else
        posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", O_RDWR, 0);
}

IoResult<int> collect_exit_code(ProcessId child) {
    int status = 0;
    TRY(check(uninterrupted([&] { return waitpid(static_cast<pid_t>(child), &status, 0); })));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

IoResult<Pipe> Pipe::create() {
    int ends[2];
    TRY(check(pipe2(ends, O_CLOEXEC)));
    return Pipe{File(Handle(ends[0])), File(Handle(ends[1]))};
}

IoResult<Child> Child::start(const ProcessCommand& command, const File* output, const File* errors) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const Cleanup release([&] { posix_spawn_file_actions_destroy(&actions); });
    redirect(actions, STDIN_FILENO, nullptr);
    redirect(actions, STDOUT_FILENO, output);
    redirect(actions, STDERR_FILENO, errors);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (command.working_folder)
        posix_spawn_file_actions_addchdir_np(&actions, command.working_folder->c_str());

    auto arguments = command.arguments;
    arguments.insert(arguments.begin(), command.program);
    auto environment = environment_for(command);
    pid_t id = 0;
    if (const int error = posix_spawnp(&id, command.program.c_str(), &actions, nullptr, pointers_to(arguments).data(),
                                       pointers_to(environment).data()))
        return os_failure(error);
    return Child(static_cast<ProcessId>(id), Handle(syscall(SYS_pidfd_open, id, 0)));
}

Child::~Child() {
    // Somebody has to collect the exit code, or the process lingers as a zombie.
    if (handle_ && !wait_for(0ms).value_or(0))
        std::thread([id = id_] { std::ignore = collect_exit_code(id); }).detach();
}

IoResult<std::optional<int>> Child::wait_for(Duration limit) {
    if (exit_code_)
        return exit_code_;
    if (!handle_)
        return os_failure(EBADF);
    pollfd request{.fd = descriptor(handle_), .events = POLLIN};
    const int timeout = static_cast<int>(std::clamp<Duration::rep>(limit.count(), 0, INT_MAX));
    TRY(check(uninterrupted([&] { return poll(&request, 1, timeout); })));
    if (request.revents)
        exit_code_ = TRY(collect_exit_code(id_));
    return exit_code_;
}

void Child::kill() {
    if (!exit_code_ && ::kill(static_cast<pid_t>(id_), SIGKILL) == 0)
        std::ignore = wait_for(5s);
}

std::vector<RunningProcess> running_processes() {
    std::vector<RunningProcess> processes;
    for (const auto& entry : list_folder("/proc").value_or(std::vector<Path>{}))
        if (const auto id = parse_integer<ProcessId>(entry.filename().native()))
            if (const auto image = process_image_path(*id))
                processes.push_back({*id, image->filename()});
    return processes;
}

std::optional<std::vector<std::string>> process_arguments(ProcessId process) {
    // Each argument ends in a NUL.
    const auto line = read_file(fmt::format("/proc/{}/cmdline", process));
    if (!line || line->empty())
        return std::nullopt;
    const auto words = split(*line, {"\0", 1});
    std::vector<std::string> arguments;
    for (std::size_t i = 1; i + 1 < words.size(); ++i)
        arguments.push_back(decode_utf8_lossy(words[i]));
    return arguments;
}

std::string program_file_name(std::string_view name) {
    return std::string(name);
}

std::optional<Path> process_image_path(ProcessId process) {
    std::error_code error;
    auto image = std::filesystem::read_symlink(fmt::format("/proc/{}/exe", process), error);
    if (error)
        return std::nullopt;
    return replace_all(image.native(), " (deleted)", "");
}

bool process_exists(ProcessId process) {
    // Another user's process refuses the signal, which is not sent.
    return process <= INT_MAX && (::kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM);
}

ProcessId current_process_id() {
    return static_cast<ProcessId>(getpid());
}

std::vector<std::string> command_line_arguments() {
    // Each argument ends in a NUL.
    const auto line = read_file("/proc/self/cmdline").value_or("");
    const auto words = split(line, {"\0", 1});
    std::vector<std::string> arguments;
    for (std::size_t i = 1; i + 1 < words.size(); ++i)
        arguments.push_back(decode_utf8_lossy(words[i]));
    return arguments;
}

} // namespace helmwise::platform
