#pragma once

#include "platform/files.h"

#include <string>

// SHA-256 as 64 lower-case hexadecimal digits, read through a fixed buffer.
namespace helmwise {

/// Of the rest of an open file.
IoResult<std::string> file_sha256_hex(platform::File& file);
IoResult<std::string> file_sha256_hex(const Path& path);

} // namespace helmwise
