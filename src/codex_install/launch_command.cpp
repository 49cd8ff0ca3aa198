#include "codex_install/launch_command.h"

#include "codex_install/config_files.h"
#include "codex_install/managed_metadata.h"
#include "platform/environment.h"
#include "storage/atomic_file.h"
#include "storage/user_folders.h"

namespace helmwise {
bool is_managed_codex_executable(const Path& executable) {
    return executable.has_parent_path() && platform::is_file(executable.parent_path() / managed_metadata_name);
}

ProcessCommand managed_codex_command(const Path& executable, std::vector<std::string> arguments) {
    ProcessCommand command{.program = executable, .arguments = std::move(arguments), .hidden = false};
    if (executable.has_parent_path()) {
        command.working_folder = executable.parent_path();
        if (const auto tool = executable.parent_path() / "resources" / "codex.exe"; platform::is_file(tool))
            command.environment.emplace_back("CODEX_CLI_PATH", to_text(tool));
    }
    command.environment.emplace_back("CODEX_WINDOWS_REGISTERED_CORE", std::nullopt);
    return command;
}

void give_users_api_key(ProcessCommand& command) {
    const auto variables = platform::UserEnvironment::open();
    const auto key = variables ? variables->get(api_key_variable).value_or(std::nullopt) : std::nullopt;
    command.environment.emplace_back(api_key_variable, codex_may_select_our_provider() ? key : std::nullopt);
}

ProcessCommand build_codex_launch_command(const Path& executable, std::vector<std::string> arguments) {
    if (!is_managed_codex_executable(executable))
        return {.program = executable, .arguments = std::move(arguments), .hidden = false};
    const auto metadata = read_managed_metadata(executable.parent_path());
    if (!metadata || metadata->no_sandbox.value_or(true))
        arguments.insert(arguments.begin(), "--no-sandbox");
    return managed_codex_command(executable, std::move(arguments));
}

} // namespace helmwise
