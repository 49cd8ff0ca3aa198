#pragma once

#include <string>
#include <string_view>

namespace helmwise::platform {

/// What came out of a command line. Most programs write UTF-8, but cmd.exe itself writes in the OEM code page.
std::string decode_console_text(std::string_view bytes);

} // namespace helmwise::platform
