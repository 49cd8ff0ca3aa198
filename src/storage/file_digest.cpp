#include "storage/file_digest.h"

#include "base/digest.h"
#include "base/encoding.h"

namespace helmwise {

IoResult<std::string> file_sha256_hex(platform::File& file) {
    Digest digest;
    TRY(file.read_blocks([&](std::string_view block) { digest.update(block); }));
    return to_hex(digest.finish());
}

IoResult<std::string> file_sha256_hex(const Path& path) {
    auto file = TRY(platform::File::open(path, platform::File::Mode::read));
    return file_sha256_hex(file);
}

} // namespace helmwise
