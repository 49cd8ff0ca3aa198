#include "platform/faults.h"

#include "platform/windows/win32.h"

#include <csignal>

namespace helmwise::platform {
namespace {

FaultHandler fault_handler = nullptr;
int fault_exit_code = 0;
LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;

void on_signal(int) {
    fault_handler();
    end_process_at_once(fault_exit_code);
}

} // namespace

void handle_faults(FaultHandler handler, int exit_code) {
    fault_handler = handler;
    fault_exit_code = exit_code;

    // The handler of an overflow runs on what is left of the stack.
    ULONG spare_stack = 64 * 1024;
    SetThreadStackGuarantee(&spare_stack);

    std::signal(SIGABRT, on_signal);
    previous_filter = SetUnhandledExceptionFilter([](EXCEPTION_POINTERS* fault) -> LONG {
        fault_handler();
        return previous_filter ? previous_filter(fault) : EXCEPTION_CONTINUE_SEARCH;
    });
}

void end_process_at_once(int exit_code) noexcept {
    // ExitProcess would still run every library's detach code.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exit_code));
    std::unreachable();
}

void EmergencyFile::write(std::initializer_list<std::string_view> pieces) const noexcept {
    for (const auto& folder : folders_)
        CreateDirectoryW(folder.c_str(), nullptr);
    const Handle file(reinterpret_cast<NativeHandle>(
        CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)));
    DWORD written = 0;
    for (const auto piece : pieces)
        if (!file || !WriteFile(raw(file), piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr))
            return;
}

} // namespace helmwise::platform
