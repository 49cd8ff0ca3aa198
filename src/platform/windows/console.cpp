#include "platform/console.h"

#include "base/text.h"
#include "platform/windows/win32.h"

namespace helmwise::platform {

std::string decode_console_text(std::string_view bytes) {
    if (is_valid_utf8(bytes))
        return std::string(bytes);
    const auto size = static_cast<int>(bytes.size());
    std::wstring text(bytes.size(), L'\0');
    text.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, text.data(), size)));
    return from_wide(text);
}

} // namespace helmwise::platform
