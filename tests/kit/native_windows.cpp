/*
 * Meets the tests' needs of the system with Win32 calls. Changes to the environment stay within
 * this process, whereas a registered browser is written to the registry and outlasts it.
 */
#include "kit/native.h"
#include "platform/windows/win32.h"

#include <fcntl.h>
#include <io.h>

#include <thread>

namespace helmwise::test {
namespace {

using platform::to_wide;

platform::File copy_of(DWORD stream) {
    // Keeps this value if the duplication fails.
    HANDLE copy = INVALID_HANDLE_VALUE;
    DuplicateHandle(GetCurrentProcess(), GetStdHandle(stream), GetCurrentProcess(), &copy, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    return platform::File(platform::Handle(reinterpret_cast<platform::NativeHandle>(copy)));
}

} // namespace

void prepare_process() {
    // In text mode the runtime would write "\n" as "\r\n" and take Ctrl+Z for the end of the
    // input.
    for (const int stream : {0, 1, 2})
        _setmode(stream, _O_BINARY);
}

void set_environment(const std::string& name, const std::optional<std::string>& value) {
    // The converted strings are temporaries that live until the call returns.
    SetEnvironmentVariableW(to_wide(name).c_str(), value ? to_wide(*value).c_str() : nullptr);
}

void end_process(ProcessId process) {
    // A process that cannot be opened, perhaps because it has ended, is passed over.
    // TerminateProcess returns before the process is gone, so a caller that needs it gone must
    // check again.
    if (const auto handle = platform::owned(OpenProcess(PROCESS_TERMINATE, FALSE, process)))
        TerminateProcess(platform::raw(*handle), 1);
}

platform::File standard_output() {
    return copy_of(STD_OUTPUT_HANDLE);
}

platform::File standard_error() {
    return copy_of(STD_ERROR_HANDLE);
}

void register_browser(const Path& program) {
    // The quotes keep a path or an address with spaces in one argument; the shell puts the address
    // in place of %1.
    const auto command = L'"' + program.native() + LR"(" "%1")";
    for (const std::wstring scheme : {L"http", L"https"}) {
        // A ddeexec key left behind would have the shell try a DDE conversation as well.
        RegDeleteTreeW(HKEY_CLASSES_ROOT, (scheme + LR"(\shell\open\ddeexec)").c_str());
        // The size is in bytes and includes the terminating null.
        RegSetKeyValueW(HKEY_CLASSES_ROOT, (scheme + LR"(\shell\open\command)").c_str(), nullptr, REG_SZ,
                        command.c_str(), static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    }
}

void open_window(const std::string& class_name) {
    // A window's messages go to the thread that created it, so that thread must stay and dispatch
    // them. The function returns at once, possibly before the window exists.
    std::thread([name = to_wide(class_name)] {
        const WNDCLASSW window_class{.lpfnWndProc = DefWindowProcW, .lpszClassName = name.c_str()};
        if (!name.starts_with(L'#')) // The system's own classes are numbers.
            RegisterClassW(&window_class);
        CreateWindowW(name.c_str(), L"Stand-in", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                      nullptr, nullptr);
        // GetMessageW gives 0 for WM_QUIT and -1 for an error, and either ends the loop.
        for (MSG message; GetMessageW(&message, nullptr, 0, 0) > 0;)
            DispatchMessageW(&message);
    }).detach();
}

} // namespace helmwise::test
