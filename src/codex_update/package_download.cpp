/*
 * Downloads the Codex package to a given file and returns its size and SHA-256. The in-app client
 * goes first, reporting progress and getting the digest along with the download. When it fails at
 * any step, the system's tool fetches the same address to the same file, which then has to be read
 * once more for its digest. Either way the caller receives the same kind of result and can compare
 * the digest itself.
 */
#include "codex_update/package_download.h"

#include "net/download.h"
#include "net/system_download.h"
#include "storage/file_digest.h"

namespace helmwise {
namespace {

// Applies to each of the two ways separately, so a package that exhausts both can take about two
// hours.
constexpr auto download_limit = 3600s;

/// Speaks at the start and then once a percent or, with nothing to measure against, once every ten megabytes.
class DownloadReporter {
public:
    DownloadReporter(const InstallChannel& progress, std::optional<std::uint64_t> total)
        : progress_(progress), total_(total) {}

    // The exchanges store the new value even when nothing is sent, so each call is compared with
    // the one before it. Without a total, going from 9 to 10 MB changes the tenth from 0 to 1 and
    // sends a message, while going from 10 to 19 MB stays at 1 and is silent.
    void operator()(std::uint64_t received) {
        const auto percent = percent_of(received, total_);
        const auto megabytes = received >> 20;
        if (received == 0)
            send(0, "正在下载 Codex：0%", received);
        else if (percent && std::exchange(last_percent_, percent) != percent)
            send(percent, fmt::format("正在下载 Codex：{}%", *percent), received);
        else if (!percent && std::exchange(last_megabytes_, megabytes) / 10 != megabytes / 10)
            send(std::nullopt, fmt::format("正在下载 Codex：已接收 {} MB", megabytes), received);
    }

private:
    void send(std::optional<std::uint8_t> percent, std::string detail, std::uint64_t received) const {
        emit_install_progress(progress_, {InstallStage::downloading, percent, std::move(detail), received, total_});
    }

    // Held by reference, so the channel must outlive the reporter; here the reporter lasts only
    // for the download_to_file call.
    const InstallChannel& progress_;
    std::optional<std::uint64_t> total_;
    std::optional<std::uint8_t> last_percent_;
    std::uint64_t last_megabytes_ = 0;
};

Result<DownloadedPackage> download_in_app(const std::string& url, const Path& file, const InstallChannel& progress) {
    const HttpOptions options{.total_limit = download_limit,
                              .connect_limit = 20s,
                              .read_limit = 60s,
                              .redirects = HttpOptions::Redirects::https_only};
    const auto client = TRY(explain(HttpClient::create(options), "创建 Codex 下载器失败：{}"));
    auto response = TRY(explain(client.send({.url = url}), "应用内下载连接失败（{}）"));
    TRY(explain(response.check_status(), "应用内下载状态失败（{}）"));

    // Empty when no length is known, in which case the reporter counts megabytes instead of
    // percent.
    const auto total = response.content_length();
    const DownloadMessages messages{.create_failed = "创建 Codex 安装包失败：{}",
                                    .read_failed = "读取 Codex 安装包失败：{}",
                                    .write_failed = "保存 Codex 安装包失败：{}"};
    const auto download = TRY(download_to_file(response, file, messages, DownloadReporter(progress, total)));
    return DownloadedPackage{total, download.size, download.sha256};
}

// The system download returns neither size nor digest, so both are taken from the finished file.
// The one size fills both byte counts, as no declared total is known.
Result<DownloadedPackage> hash_package_file(const Path& path) {
    auto file = TRY(explain(platform::File::open(path, platform::File::Mode::read), "读取 Codex 安装包失败：{}"));
    const auto size = TRY(explain(file.size(), "读取 Codex 安装包大小失败：{}"));
    const auto sha256 = TRY(explain(file_sha256_hex(file), "校验 Codex 安装包失败：{}"));
    return DownloadedPackage{size, size, sha256};
}

} // namespace

Result<DownloadedPackage> download_codex_package(const std::string& url, const Path& file,
                                                 const InstallChannel& progress) {
    // Every error counts, from creating the client to writing the file, so a failure halfway
    // through also leads to the second way.
    const auto in_app = download_in_app(url, file, progress);
    if (in_app)
        return in_app;

    emit_install_progress(
        progress, {.stage = InstallStage::downloading, .detail = "应用内下载中断，正在使用 Windows 系统下载继续…"});
    // If this fails too, the message contains both reasons, this one first.
    TRY(explain(download_with_system_curl(url, file, download_limit), "下载 Codex 失败：{}；{}", in_app.error()));
    return hash_package_file(file);
}

} // namespace helmwise
