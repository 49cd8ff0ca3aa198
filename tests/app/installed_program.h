/*
 * Copies a built test program into the test's profile, runs it as a child process and gives access
 * to its id and exit code. Environment changes must be made before the start, and the id and exit
 * code may be asked for only after it, because both read the child that the start creates.
 */
#pragma once

#include "kit/outbox.h"
#include "kit/release.h"
#include "kit/server.h"
#include "platform/process.h"

namespace helmwise::test {

/// The whole program, installed in the profile.
class Program : public Profile {
public:
    static constexpr auto patience = 60s;

    explicit Program(std::string_view built_as = on_windows ? "twin.exe" : "twin") {
        install(built_as, executable);
        set_variable("TEST_UPDATE_PUBLIC_KEY", Release::public_key());
    }

    static void install(std::string_view built_as, const Path& path) {
        must(platform::create_folders(path.parent_path()));
        std::filesystem::copy_file(test_programs_folder() / built_as, path);
    }

    void start(std::vector<std::string> arguments = {}) {
        // A further start replaces the child held so far, so the exit code belongs to the latest
        // one.
        process_.emplace(must(platform::Child::start({executable, std::move(arguments), environment})));
    }

    ProcessId id() const { return process_->id(); }

    int exit_code() { return must(process_->wait_for(patience)).value(); }

    const Path executable = program_files / "helmwise.exe";
    /// Changes to what it inherits from the test.
    decltype(ProcessCommand::environment) environment;

private:
    std::optional<platform::Child> process_;
};

inline constexpr auto run_began = "app.startup succeeded";
inline constexpr auto run_ended = "app.shutdown succeeded";

} // namespace helmwise::test
