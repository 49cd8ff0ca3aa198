#pragma once

#include "base/path.h"
#include "kit/expect.h"
#include "kit/native.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace helmwise::test {

/// Creates the folders on the way.
void put_file(const Path& path, std::string_view bytes);
/// "(missing)" for a file that cannot be read.
std::string content_of(const Path& path);
/// Sorted; none for a missing folder.
std::vector<std::string> names_in(const Path& folder);

/// Where the build put this program's fellow test programs.
Path test_programs_folder();

/// A fixture with a throw-away user profile, in a folder with an awkward name. PATH and SystemRoot lead only into
/// it, so there are no tools but the test's stand-ins, and https goes nowhere until the test starts a `Server`.
/// Afterwards it waits for open tasks, ends every process that runs from it, and removes it.
class Profile : public testing::Test {
public:
    Profile();
    ~Profile() override;

    /// Of this process, until the test ends. TEST_<NAME> overrides a setting.
    void set_variable(const std::string& name, const std::optional<std::string>& value);

    const Path root;
    const Path home = root / "home";
    const Path local_app_data = home / "AppData" / "Local";
    const Path app_data = home / "AppData" / "Roaming";
    const Path own_data = local_app_data / "ZARV Divudud";
    const Path temp = root / "temp";
    const Path program_files = root / "Program Files";
    /// Where Claude Code would find an administrator's managed settings.
    const Path claude_code_managed = root / "ClaudeCode";
    /// System32 below SystemRoot, and all of PATH.
    const Path tools = root / "Windows" / "System32";
    /// Where Codex's settings for every user of the machine are read, in the place of its own.
    const Path codex_machine = root / "codex machine";

private:
    std::map<std::string, std::optional<std::string>> original_variables_;
};

} // namespace helmwise::test
