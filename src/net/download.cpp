#include "net/download.h"

#include "base/digest.h"
#include "base/encoding.h"
#include "platform/files.h"

namespace helmwise {

Result<Download> download_to_file(HttpResponse& response, const Path& path, const DownloadMessages& messages,
                                  const std::function<void(std::uint64_t)>& on_progress) {
    auto file = TRY(explain(platform::File::open(path, platform::File::Mode::create), messages.create_failed));
    Digest digest;
    for (std::uint64_t size = 0;;) {
        on_progress(size);
        const auto chunk = TRY(explain(response.read_chunk(), messages.read_failed));
        if (chunk.empty())
            return Download{size, to_hex(digest.finish())};
        TRY(explain(file.write(chunk), messages.write_failed));
        digest.update(chunk);
        size += chunk.size();
    }
}

std::optional<std::uint8_t> percent_of(std::uint64_t done, std::optional<std::uint64_t> total) {
    if (total.value_or(0) == 0)
        return std::nullopt;
    return static_cast<std::uint8_t>(__uint128_t{std::min(done, *total)} * 100 / *total);
}

} // namespace helmwise
