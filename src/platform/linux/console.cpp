#include "platform/console.h"

#include "base/text.h"

namespace helmwise::platform {

std::string decode_console_text(std::string_view bytes) {
    return decode_utf8_lossy(bytes);
}

} // namespace helmwise::platform
