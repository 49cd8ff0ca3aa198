#include "platform/random.h"

#include "platform/windows/win32.h"

#include <bcrypt.h>

namespace helmwise::platform {

IoResult<std::string> random_bytes(std::size_t count) {
    // ProcessPrng has no import library, and older systems lack it.
    static const auto process_prng = find_export<BOOL WINAPI(BYTE*, SIZE_T)>(
        LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32), "ProcessPrng");

    std::string bytes(count, '\0');
    auto* buffer = reinterpret_cast<BYTE*>(bytes.data());
    if (process_prng && process_prng(buffer, count))
        return bytes;
    if (BCryptGenRandom(nullptr, buffer, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        return os_failure(ERROR_GEN_FAILURE);
    return bytes;
}

} // namespace helmwise::platform
