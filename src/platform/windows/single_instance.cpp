#include "platform/single_instance.h"

#include "base/cleanup.h"
#include "platform/windows/win32.h"

#include <sddl.h>

namespace helmwise::platform {
namespace {

/// Another user's program in the same session must not be able to take the name first.
IoResult<std::wstring> user_sid() {
    HANDLE token = nullptr;
    TRY(check(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)));
    const auto process_token = TRY(owned(token));
    DWORD size = 0;
    GetTokenInformation(raw(process_token), TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    TRY(check(GetTokenInformation(raw(process_token), TokenUser, buffer.data(), size, &size)));
    wchar_t* text = nullptr;
    TRY(check(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)));
    const Owned<wchar_t, LocalFree> freed(text);
    return std::wstring(text);
}

BOOL CALLBACK find_main_window(HWND window, LPARAM found) {
    wchar_t name[std::size(main_window_class) + 1]{};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    if (std::wstring_view(name) != main_window_class || !IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

} // namespace

IoResult<std::optional<InstanceGuard>> InstanceGuard::take(std::string_view name, const Path&) {
    const auto object_name = L"Local\\" + to_wide(name) + L"-" + TRY(user_sid());
    const HANDLE created = CreateMutexW(nullptr, FALSE, object_name.c_str());
    const auto error = GetLastError();
    // A copy that runs elevated, as one that an installer has started, holds one that this process may not open.
    if (!created && error == ERROR_ACCESS_DENIED)
        return std::nullopt;
    auto mutex = TRY(owned(created));
    if (error == ERROR_ALREADY_EXISTS)
        return std::nullopt;
    return InstanceGuard(std::move(mutex));
}

IoResult<> InstanceGuard::announce_window() {
    return {};
}

/// A program that the user has just started may hand the foreground to another's window.
bool present_window_of_holder(std::string_view, const Path&) {
    HWND window = nullptr;
    EnumWindows(find_main_window, reinterpret_cast<LPARAM>(&window));
    if (!window)
        return false;
    if (IsIconic(window)) // Without waiting: a window that has stopped answering would keep this start forever.
        ShowWindowAsync(window, SW_RESTORE);
    SetForegroundWindow(window);
    return true;
}

} // namespace helmwise::platform
