#pragma once

#include "base/path.h"
#include "base/time.h"
#include "platform/files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace helmwise {

using ProcessId = std::uint32_t;

/// The user variable through which Codex gets the gateway key. This process may have it from the user's environment,
/// but no child inherits it: only one whose command sets it gets it.
inline constexpr std::string_view api_key_variable = "ZARV_API_KEY";

struct ProcessCommand {
    /// A bare name is looked up in PATH (on Windows then in the system's folders), never in the working folder.
    Path program;
    /// Each arrives as it stands here; quoting is not the caller's business, not even for cmd.exe.
    std::vector<std::string> arguments;
    /// Changes to the inherited environment, which lacks `api_key_variable`; no value removes the variable.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    std::optional<Path> working_folder;
    /// Without a console window.
    bool hidden = true;
};

namespace platform {

struct Pipe {
    File read_end;
    File write_end;

    static IoResult<Pipe> create();
};

/// A started process. It runs on when this object goes.
class Child {
public:
    /// The child's output goes to the given files, or nowhere; it has no input and inherits nothing else.
    static IoResult<Child> start(const ProcessCommand& command, const File* output = nullptr,
                                 const File* errors = nullptr);
    Child(Child&&) = default;
    ~Child();

    ProcessId id() const { return id_; }
    /// The exit code, or nothing when the child still runs after that long.
    IoResult<std::optional<int>> wait_for(Duration limit);
    /// Ends this process, but none that it started, and waits for that.
    void kill();

private:
    Child(ProcessId id, Handle handle) : id_(id), handle_(std::move(handle)) {}

    ProcessId id_;
    Handle handle_;
    std::optional<int> exit_code_;
};

struct RunningProcess {
    ProcessId id;
    std::string image_name;
};

/// Empty when the system will not tell.
std::vector<RunningProcess> running_processes();
/// The image name of the program called `name`: "codex.exe" on Windows, "codex" where programs have no extension.
std::string program_file_name(std::string_view name);
std::optional<Path> process_image_path(ProcessId process);
/// What follows the program on its command line, where the system tells; on Windows it does not.
std::optional<std::vector<std::string>> process_arguments(ProcessId process);
/// Whether the process has not yet ended, though it may belong to another user or a sandbox that keeps it from the
/// list. False when the system will not tell.
bool process_exists(ProcessId process);

ProcessId current_process_id();
/// Those after the program's name. What is not Unicode in them reads as U+FFFD.
std::vector<std::string> command_line_arguments();

} // namespace platform
} // namespace helmwise
