#include "platform/desktop.h"

#include "base/cleanup.h"
#include "base/quoting.h"
#include "platform/windows/win32.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

namespace helmwise::platform {
namespace {

Result<void, ShellError> shell_execute(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                                       const wchar_t* folder) {
    // The shell's handlers may need COM, which a task's thread does not have.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const Cleanup leave_com([&] {
        if (SUCCEEDED(com))
            CoUninitialize();
    });
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, verb, file, parameters, folder, SW_SHOWNORMAL));
    if (result <= 32)
        return std::unexpected(ShellError{static_cast<int>(result)});
    return {};
}

BOOL CALLBACK collect_visible_window(HWND window, LPARAM list) {
    if (IsWindowVisible(window)) {
        wchar_t name[256];
        const auto size = static_cast<std::size_t>(GetClassNameW(window, name, std::size(name)));
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        reinterpret_cast<std::vector<TopLevelWindow>*>(list)->push_back({from_wide({name, size}), owner});
    }
    return TRUE;
}

} // namespace

Result<void, ShellError> open_with_default_program(std::string_view address) {
    return shell_execute(L"open", to_wide(address).c_str(), nullptr, nullptr);
}

Result<void, ShellError> start_elevated(const ProcessCommand& command) {
    return shell_execute(L"runas", Path(command.program).make_preferred().c_str(),
                         to_wide(windows_command_line(command.arguments)).c_str(),
                         command.working_folder.value_or(Path()).c_str());
}

bool is_user_an_admin() {
    return IsUserAnAdmin();
}

std::vector<TopLevelWindow> visible_windows() {
    std::vector<TopLevelWindow> windows;
    EnumWindows(collect_visible_window, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

} // namespace helmwise::platform
