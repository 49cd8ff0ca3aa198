#include "platform/faults.h"

#include "platform/linux/posix.h"

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace helmwise::platform {
namespace {

FaultHandler fault_handler = nullptr;
int fault_exit_code = 0;

void on_signal(int) {
    fault_handler();
    end_process_at_once(fault_exit_code);
}

} // namespace

void handle_faults(FaultHandler handler, int exit_code) {
    fault_handler = handler;
    fault_exit_code = exit_code;

    // A stack that has overflowed has no room for the handler.
    static char spare_stack[64 * 1024];
    const stack_t stack{.ss_sp = spare_stack, .ss_size = sizeof spare_stack};
    sigaltstack(&stack, nullptr);

    struct sigaction action{};
    action.sa_handler = on_signal;
    action.sa_flags = SA_ONSTACK;
    for (const int signal : {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV})
        sigaction(signal, &action, nullptr);
}

void end_process_at_once(int exit_code) noexcept {
    _exit(exit_code);
}

void EmergencyFile::write(std::initializer_list<std::string_view> pieces) const noexcept {
    for (const auto& folder : folders_)
        mkdir(folder.c_str(), 0777);
    const Handle file(open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    for (const auto piece : pieces)
        if (!file || ::write(descriptor(file), piece.data(), piece.size()) < 0)
            return;
}

} // namespace helmwise::platform
