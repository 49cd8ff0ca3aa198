#include "platform/random.h"

#include "platform/linux/posix.h"

#include <sys/random.h>

namespace helmwise::platform {

IoResult<std::string> random_bytes(std::size_t count) {
    std::string bytes(count, '\0');
    for (std::size_t filled = 0; filled < count;) {
        const auto size = uninterrupted([&] { return getrandom(&bytes[filled], count - filled, 0); });
        TRY(check(size));
        filled += static_cast<std::size_t>(size);
    }
    return bytes;
}

} // namespace helmwise::platform
