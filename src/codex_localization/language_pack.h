#pragma once

#include "base/path.h"
#include "base/result.h"

namespace helmwise {

/// Tries the maker's releases, then their mirror, for the one archive whose digest is built in. Returns its size.
/// After a failure the file is the caller's to remove.
Result<std::uint64_t> download_language_pack(const Path& destination);

} // namespace helmwise
