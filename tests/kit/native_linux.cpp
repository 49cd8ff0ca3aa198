/*
 * Meets the tests' needs of the system with POSIX calls on Linux, where registering a browser and
 * opening a window do nothing.
 */
#include "kit/native.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace helmwise::test {
namespace {

platform::File copy_of(int stream) {
    // Takes the lowest free descriptor. The copy can be closed without closing the stream, and
    // close-on-exec keeps it out of programs started later.
    return platform::File(platform::Handle(fcntl(stream, F_DUPFD_CLOEXEC, 0)));
}

} // namespace

void prepare_process() {
    // With the signal ignored, such a write fails with EPIPE instead of killing the process.
    signal(SIGPIPE, SIG_IGN);
}

void set_environment(const std::string& name, const std::optional<std::string>& value) {
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

void end_process(ProcessId process) {
    kill(static_cast<pid_t>(process), SIGKILL);
}

platform::File standard_output() {
    return copy_of(STDOUT_FILENO);
}

platform::File standard_error() {
    return copy_of(STDERR_FILENO);
}

void register_browser(const Path&) {}

void open_window(const std::string&) {}

} // namespace helmwise::test
