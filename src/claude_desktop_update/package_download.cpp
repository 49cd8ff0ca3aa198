#include "claude_desktop_update/package_download.h"

namespace helmwise {
namespace {

Result<HttpResponse> request_package(const std::string& url) {
    if (!is_trusted_download_url(url))
        return fail("安装包下载地址不在可信主机白名单内，已拒绝下载");
    const HttpOptions options{.connect_limit = 20s,
                              .read_limit = 60s,
                              .redirects = HttpOptions::Redirects::https_only,
                              .default_proxy = HttpOptions::DefaultProxy::none};
    const auto client = TRY(explain(HttpClient::create(options), "创建下载器失败：{}"));
    auto response = TRY(explain(client.send({.url = url}), "连接安装包服务器失败（{}）"));
    TRY(explain(response.check_status(), "安装包服务器返回错误（{}）"));
    return response;
}

} // namespace

Result<ClaudeDesktopDownload> download_claude_desktop_package(const std::string& url,
                                                              const ClaudeDesktopRelease& release, const Path& file,
                                                              const ClientInstallChannel& progress) {
    auto response = TRY(request_package(url));
    const auto total = release.content_length ? release.content_length : response.content_length();

    std::optional<std::uint8_t> reported;
    const auto report = [&](std::uint64_t done) {
        if (done == 0)
            return progress.send({InstallStage::downloading, 0, "正在下载 Claude Desktop：0%", 0, total});
        const auto percent = percent_of(done, total);
        if (!percent || std::exchange(reported, percent) == percent)
            return;
        const auto detail =
            fmt::format("正在下载 Claude Desktop：{}%（{} / {} MB）", *percent, done >> 20, *total >> 20);
        progress.send({InstallStage::downloading, percent, detail, done, total});
    };
    const DownloadMessages messages{"创建安装包文件失败：{}", "下载中断：{}", "写入安装包失败（磁盘空间不足？）：{}"};
    auto download = TRY(download_to_file(response, file, messages, report));
    return ClaudeDesktopDownload{std::move(download), total};
}

Result<> verify_claude_desktop_package(const ClaudeDesktopRelease& release, const Download& download) {
    if (release.content_length && *release.content_length != download.size)
        return fail("安装包不完整：只收到 {} 字节，应有 {} 字节，请检查网络后重试", download.size,
                    *release.content_length);
    if (release.sha256 && *release.sha256 != download.sha256)
        return fail("安装包 SHA-256 校验失败，已拒绝安装");
    return {};
}

} // namespace helmwise
