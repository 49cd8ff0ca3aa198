#include "net/download.h"

#include "base/digest.h"
#include "base/encoding.h"
#include "platform/files.h"

#include <future>

namespace helmwise {
namespace {

/// Hashing costs about as much as decrypting, so one block is hashed on another thread while the next one arrives.
class BackgroundDigest {
public:
    void update(std::string_view bytes) {
        arriving_ += bytes;
        if (arriving_.size() < block_size)
            return;
        wait();
        std::swap(arriving_, in_work_);
        arriving_.clear();
        work_ = std::async(std::launch::async, [this] { digest_.update(in_work_); });
    }

    std::string finish() {
        wait();
        digest_.update(arriving_);
        return digest_.finish();
    }

private:
    static constexpr std::size_t block_size = 2 << 20;

    void wait() {
        if (work_.valid())
            work_.get();
    }

    Digest digest_;
    std::string arriving_;
    std::string in_work_;
    /// Last, so that it is waited for before the others go.
    std::future<void> work_;
};

} // namespace

Result<Download> download_to_file(HttpResponse& response, const Path& path, const DownloadMessages& messages,
                                  const std::function<void(std::uint64_t)>& on_progress) {
    auto file = TRY(explain(platform::File::open(path, platform::File::Mode::create), messages.create_failed));
    BackgroundDigest digest;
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
