#pragma once

#include "base/path.h"
#include "platform/handle.h"
#include "platform/io_error.h"

#include <windows.h>

#include <optional>
#include <string>

namespace helmwise::platform {

/// Of the web window, which a later start looks for.
inline constexpr wchar_t main_window_class[] = L"HelmwiseWindow";

std::unexpected<IoError> os_failure(DWORD code = GetLastError());

/// For the calls that say FALSE and leave the reason in the last error.
inline IoResult<> check(BOOL succeeded) {
    if (!succeeded)
        return os_failure();
    return {};
}

inline HANDLE raw(NativeHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

inline HANDLE raw(const Handle& handle) {
    return raw(handle.get());
}

/// Takes over what a call returned; both of Windows' ways to say "no handle" are failures.
IoResult<Handle> owned(HANDLE handle);

std::wstring to_wide(std::string_view text);
std::string from_wide(std::wstring_view text);

/// A string value of the registry, as it is stored. `view` may be RRF_SUBKEY_WOW6432KEY.
IoResult<std::string> registry_text(HKEY key, const wchar_t* subkey, const wchar_t* name, DWORD view = 0);

/// A function of a loaded library, or null.
template <class Function>
Function* find_export(HMODULE library, const char* name) {
    return library ? reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

} // namespace helmwise::platform
