#pragma once

#include "base/path.h"
#include "net/http.h"

#include <cstdint>
#include <functional>

namespace helmwise {

struct Download {
    std::uint64_t size = 0;
    /// Lower-case hexadecimal.
    std::string sha256;
};

/// Each caller has its own sentence for each step; each has one placeholder, for the cause.
struct DownloadMessages {
    fmt::format_string<const std::string&> create_failed;
    fmt::format_string<const std::string&> read_failed;
    fmt::format_string<const std::string&> write_failed;
};

/// Streams a body into a file, hashing it on the way. `on_progress` hears the bytes so far: 0 once the file exists,
/// then after each piece. After a failure the partial file is the caller's to remove.
Result<Download> download_to_file(HttpResponse& response, const Path& path, const DownloadMessages& messages,
                                  const std::function<void(std::uint64_t)>& on_progress);

/// Rounded down and at most 100. Nothing without a total to measure against.
std::optional<std::uint8_t> percent_of(std::uint64_t done, std::optional<std::uint64_t> total);

} // namespace helmwise
