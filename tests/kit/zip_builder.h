#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace helmwise::test {

struct ZipFile {
    std::string name;
    std::string content;
    /// A Unix mode such as 0xA1FF, a link; 0 for none.
    std::uint16_t mode = 0;
    /// To lie about the unpacked size.
    std::optional<std::uint32_t> declared_size;
};

/// The bytes of a ZIP archive. It is put together by hand, because no library writes the bad ones that tests need.
std::string make_zip(const std::vector<ZipFile>& files);

} // namespace helmwise::test
