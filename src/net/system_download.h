#pragma once

#include "base/path.h"
#include "base/result.h"

#include <chrono>

namespace helmwise {

/// Downloads over https with Windows' own curl.exe, which trusts the machine's certificates and so gets through
/// where our client does not. After a failure the partial file is the caller's to remove.
Result<> download_with_system_curl(const std::string& url, const Path& file, std::chrono::seconds limit);

} // namespace helmwise
