#include "platform/windows/win32.h"

#include "base/text.h"

namespace helmwise::platform {
namespace {

IoError::Kind kind_of(DWORD code) {
    using enum IoError::Kind;
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return not_found;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return already_exists;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case WSAEACCES: return access_denied;
    case WSAEADDRINUSE: return address_in_use;
    case WSAETIMEDOUT: return timed_out;
    default: return other;
    }
}

} // namespace

std::unexpected<IoError> os_failure(DWORD code) {
    wchar_t message[1024];
    const DWORD size = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                      message, std::size(message), nullptr);
    return io_failure(fmt::format("{} (os error {})", trim_end(from_wide({message, size})), static_cast<int>(code)),
                      kind_of(code));
}

void close_handle(NativeHandle handle) {
    CloseHandle(raw(handle));
}

IoResult<Handle> owned(HANDLE handle) {
    TRY(check(handle && handle != INVALID_HANDLE_VALUE));
    return Handle(reinterpret_cast<NativeHandle>(handle));
}

std::wstring to_wide(std::string_view text) {
    const auto units = utf8_to_utf16(text);
    return {units.begin(), units.end()};
}

std::string from_wide(std::wstring_view text) {
    return utf16_to_utf8(std::u16string(text.begin(), text.end()));
}

IoResult<std::string> registry_text(HKEY key, const wchar_t* subkey, const wchar_t* name, DWORD view) {
    std::wstring value(256, L'\0');
    while (true) {
        auto size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        const LSTATUS status =
            RegGetValueW(key, subkey, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND | view, nullptr,
                         value.data(), &size);
        if (status == ERROR_SUCCESS)
            return from_wide(value.c_str());
        if (status != ERROR_MORE_DATA)
            return os_failure(status);
        value.resize(size / sizeof(wchar_t) + 1);
    }
}

} // namespace helmwise::platform
