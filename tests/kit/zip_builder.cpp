/*
 * Builds a ZIP archive in memory. Each file adds a local header with its deflated data to one
 * string and a directory entry to another; the directory then follows the data, and the end record
 * closes the archive. A declared size is written unchecked, so the headers can contradict the
 * content.
 */
#include "kit/zip_builder.h"

#include <zlib.h>

namespace helmwise::test {
namespace {

// For size 2, the numbers 20 and 0x800 become the bytes 14 00 00 08. Higher bytes that don't fit
// are dropped.
std::string little_endian(std::size_t size, std::initializer_list<std::uint64_t> numbers) {
    std::string bytes;
    for (const auto number : numbers)
        for (std::size_t i = 0; i < size; ++i)
            bytes += static_cast<char>(number >> 8 * i);
    return bytes;
}

std::string deflated(const std::string& content) {
    auto size = compressBound(content.size());
    std::string bytes(size, '\0');
    compress2(reinterpret_cast<Bytef*>(bytes.data()), &size, reinterpret_cast<const Bytef*>(content.data()),
              content.size(), Z_BEST_SPEED);
    return bytes.substr(2, size - 6); // Without zlib's own header and checksum.
}

} // namespace

std::string make_zip(const std::vector<ZipFile>& files) {
    constexpr std::uint64_t version = 20, utf8_names = 0x800, deflate = 8, made_on_unix = 0x300;
    std::string archive;
    std::string directory;
    for (const auto& [name, content, mode, declared_size] : files) {
        const auto data = deflated(content);
        const auto checksum = crc32(0, reinterpret_cast<const Bytef*>(content.data()), content.size());
        const auto header = little_endian(2, {version, utf8_names, deflate, 0, 0x21}) +
                            little_endian(4, {checksum, data.size(), declared_size.value_or(content.size())}) +
                            little_endian(2, {name.size(), 0});
        // The archive's size at this moment is the offset of the file's local header, so the entry
        // must be made before the header is appended. The mode fills the upper half of the
        // external attributes.
        directory += "PK\1\2" + little_endian(2, {(mode ? made_on_unix : 0) | version}) + header +
                     little_endian(2, {0, 0, 0, 0, mode}) + little_endian(4, {archive.size()}) + name;
        archive += "PK\3\4" + header + name + data;
    }
    return archive + directory + "PK\5\6" + little_endian(2, {0, 0, files.size(), files.size()}) +
           little_endian(4, {directory.size(), archive.size()}) + little_endian(2, {0});
}

} // namespace helmwise::test
