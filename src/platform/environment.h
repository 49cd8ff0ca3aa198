#pragma once

#include "base/path.h"
#include "platform/io_error.h"

#include <optional>
#include <string>

namespace helmwise::platform {

/// A variable of this process. One that is empty is set all the same.
std::optional<Path> environment_path(std::string_view name);
/// Nothing, too, for a value that is not valid Unicode.
std::optional<std::string> environment_text(std::string_view name);

/// Takes a variable out of this process's own environment, and so out of that of every program started for it: by
/// the desktop, the web view or anyone. Only while no other thread runs.
void forget_environment_variable(std::string_view name);

/// Whether two names that differ only in case are one variable, as on Windows, where the last one set wins.
bool environment_names_ignore_case();

Path temporary_folder();

/// Where Codex reads the settings of every user of the machine: /etc/codex, or OpenAI\Codex in ProgramData.
Path codex_machine_folder();
/// Whether Codex reads managed_config.toml in that folder, above the user's own settings. On Windows it no longer does.
bool codex_reads_managed_config();

/// Where the user's variables are files: ~/.config/environment.d. `UserEnvironment::set` leaves its drafts there, named
/// as the atomic writes of storage name theirs.
std::optional<Path> user_environment_folder();

/// The variables that the user's future programs get: HKCU\Environment, or ~/.config/environment.d.
class UserEnvironment {
public:
    static IoResult<UserEnvironment> open();

    IoResult<std::optional<std::string>> get(std::string_view name) const;
    /// These two tell the running programs, waiting up to two seconds for each window.
    IoResult<> set(std::string_view name, std::string_view value);
    /// A variable that is not there is fine.
    IoResult<> remove(std::string_view name);

private:
    struct Store;
    explicit UserEnvironment(std::shared_ptr<Store> store) : store_(std::move(store)) {}

    std::shared_ptr<Store> store_;
};

/// The manual proxy of Windows' Internet Settings, as it is written there.
struct InternetProxySettings {
    std::string servers;
    std::string bypass;
};

std::optional<InternetProxySettings> internet_proxy_settings();

} // namespace helmwise::platform
