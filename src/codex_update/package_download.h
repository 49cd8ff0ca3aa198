#pragma once

#include "ipc/progress.h"

namespace helmwise {

struct DownloadedPackage {
    /// What the server declared, which nothing is checked against.
    std::optional<std::uint64_t> total_bytes;
    std::uint64_t downloaded_bytes = 0;
    /// Lower-case hexadecimal.
    std::string sha256;
};

/// With our own client and, when anything about that fails, with the system's. The file is the caller's to remove.
Result<DownloadedPackage> download_codex_package(const std::string& url, const Path& file,
                                                 const InstallChannel& progress);

} // namespace helmwise
