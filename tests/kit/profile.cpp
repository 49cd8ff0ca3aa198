/*
 * Gives a test its own user profile by pointing the environment into a new folder, and takes it
 * down afterwards. The constructor makes the folders and sets the variables, with set_variable
 * noting what was there before. The destructor first gets rid of processes and tasks, which could
 * still use the folder, then restores the variables and finally deletes the tree.
 */
#include "kit/profile.h"

#include "ipc/tasks.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace helmwise::test {
namespace {

/// Whether there was any.
bool end_processes_below(const Path& folder) {
    bool found = false;
    for (const auto& process : platform::running_processes()) {
        // A process whose path cannot be read counts as having an empty one, and is left alone.
        if (to_text(platform::process_image_path(process.id).value_or("")).starts_with(to_text(folder))) {
            end_process(process.id);
            found = true;
        }
    }
    return found;
}

} // namespace

void put_file(const Path& path, std::string_view bytes) {
    must(platform::create_folders(path.parent_path()));
    must(platform::write_file(path, bytes));
}

std::string content_of(const Path& path) {
    return platform::read_file(path).value_or("(missing)");
}

std::vector<std::string> names_in(const Path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : platform::list_folder(folder).value_or(std::vector<Path>{}))
        names.push_back(to_text(entry.filename()));
    // The order in which a file system lists its entries is not fixed, so tests could not compare
    // it.
    std::ranges::sort(names);
    return names;
}

Path test_programs_folder() {
    return platform::process_image_path(platform::current_process_id()).value().parent_path();
}

// The time keeps the folders of successive tests apart. The other paths are built from root, which
// is why the class declares it first.
Profile::Profile() : root(platform::temporary_folder() / to_path(fmt::format("用户 O'Neil {}", unix_nanoseconds()))) {
    const std::pair<std::string, Path> folders[] = {
        {"HOME", home},
        {"USERPROFILE", home},
        {"LOCALAPPDATA", local_app_data},
        {"APPDATA", app_data},
        {"TMPDIR", temp},
        {"TMP", temp},
        {"TEMP", temp},
        {"PATH", tools},
        {"ProgramFiles", program_files},
        {"SystemRoot", tools.parent_path()},
        {"WINDIR", tools.parent_path()},
    };
    for (const auto& [name, folder] : folders) {
        must(platform::create_folders(folder));
        set_variable(name, to_text(folder));
    }
    set_variable("STAND_IN_PROFILE", to_text(root));
    // A Server puts its own address here when it starts.
    set_variable("TEST_CONNECT_TO", "127.0.0.1:1");
    set_variable("TEST_CLAUDE_CODE_MANAGED_FOLDER", to_text(claude_code_managed));
    set_variable("TEST_CODEX_MACHINE_FOLDER", to_text(codex_machine));
    // Going through set_variable also notes the original values, so a TEST_CA_FILE that a Server
    // sets directly later on is undone with the rest.
    for (const auto* name : {"TEST_CA_FILE", "GITHUB_ACTIONS", "RUNNER_ENVIRONMENT", "ZARV_API_KEY",
                             "CODEX_REFRESH_TOKEN_URL_OVERRIDE", "CODEX_REVOKE_TOKEN_URL_OVERRIDE"})
        set_variable(name, std::nullopt);
}

Profile::~Profile() {
    // A round that had to end a process counts as unfinished and is repeated after 20 ms, since
    // the process may take a moment to vanish and a task may have started another.
    EXPECT_TRUE(wait_until([&] { return !end_processes_below(root) && wait_for_tasks(100ms); }, 60s, 20ms));
    // On Windows this one lives in the registry, outside the folder.
    if (auto variables = platform::UserEnvironment::open())
        std::ignore = variables->remove("ZARV_API_KEY");
    for (const auto& [name, value] : original_variables_)
        set_environment(name, value);
    std::ignore = platform::remove_tree(root);
}

void Profile::set_variable(const std::string& name, const std::optional<std::string>& value) {
    // Only the first change is noted: a variable taken from A to B and then to C goes back to A.
    original_variables_.try_emplace(name, platform::environment_text(name));
    set_environment(name, value);
}

} // namespace helmwise::test
