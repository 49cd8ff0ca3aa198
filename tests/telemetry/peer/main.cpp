#include "ipc/tasks.h"
#include "platform/process.h"
#include "telemetry/fatal_error.h"
#include "telemetry/installer_report.h"
#include "telemetry/session.h"

#include <map>
#include <stdexcept>

namespace helmwise {
namespace {

void append_from_two_threads() {
    const auto append = [] {
        for (int count = 0; count < 10; ++count)
            std::ignore = report_installer_event("started", {}, {});
    };
    const std::jthread other(append);
    append();
}

void throw_secret() {
    throw std::runtime_error("hunter2");
}

[[gnu::no_sanitize("address", "undefined")]] void write_to_nowhere() {
    int* volatile nowhere = nullptr;
    *nowhere = 1;
}

void overflow_stack() {
    void (*volatile again)() = overflow_stack;
    again();
    again();
}

void play(const std::string& part) {
    if (part == "append")
        return append_from_two_threads();
    if (part == "overflow")
        return overflow_stack();
    if (part == "task") {
        spawn_task(throw_secret);
        wait_for_tasks(30s);
        return;
    }
    const std::map<std::string, void (*)()> ends{
        {"throw", throw_secret}, {"terminate", std::terminate}, {"abort", std::abort}, {"fault", write_to_nowhere}};
    if (part == "session")
        start_telemetry_session();
    std::thread(ends.contains(part) ? ends.at(part) : write_to_nowhere).join();
}

} // namespace
} // namespace helmwise

int main() {
    helmwise::install_fatal_error_hook();
    helmwise::play(helmwise::platform::command_line_arguments().at(0));
}
