/*
 * Finds, downloads and starts a new release in three steps that share state under one mutex.
 * Updater::check stores the offered package, download turns it into a verified installer on disk,
 * and install starts that file and leaves the program. Each step fails if the one before has left
 * nothing. The lock is held for the whole of a step, network transfers included, so a check waits
 * for a running download to end.
 */
#include "shell/updater.h"

#include "base/text.h"
#include "base/url.h"
#include "base/version.h"
#include "net/download.h"
#include "platform/desktop.h"
#include "platform/environment.h"
#include "shell/minisign.h"
#include "storage/atomic_file.h"

namespace helmwise {
namespace {

constexpr int no_content = 204;

struct Feed {
    struct Platforms {
        UpdatePackage windows;

        void describe(Fields& fields) { fields.required("windows-x86_64", windows); }
    };

    UpdateOffer offer;
    Platforms platforms;

    // The feed's "pub_date" fills the field that UpdateOffer itself describes as "date", so the
    // two descriptions have to stay separate.
    void describe(Fields& fields) {
        fields.required("version", offer.version);
        fields.optional("notes", offer.notes);
        fields.optional("pub_date", offer.date);
        fields.required("platforms", platforms);
    }
};

Result<HttpResponse> fetch(const std::string& url, Duration total_limit) {
    // This covers the first address, and the redirect option below covers those that the server
    // leads on to.
    if (!is_https_url(url))
        return fail("更新地址必须使用 HTTPS。");
    const auto client = TRY(HttpClient::create({.total_limit = total_limit,
                                                .connect_limit = 20s,
                                                .read_limit = 60s,
                                                .redirects = HttpOptions::Redirects::https_only,
                                                .roots = HttpOptions::Roots::built_in_and_system}));
    auto response = TRY(client.send({.url = url}));
    if (!response.is_success())
        return fail("服务器返回 HTTP {}。", response.status());
    return response;
}

/// The three numbers of a semantic version, which alone decide whether it follows a release.
Result<std::string_view> release_of(std::string_view version) {
    // For "v1.4.0-beta+7" the cut at the first "-" or "+" leaves "v1.4.0", and without the "v" the
    // result is "1.4.0". It is a view into the argument, which must outlive it. A version such as
    // "1.4" has two parts and is refused.
    const auto release = strip_start(version.substr(0, version.find_first_of("-+")), "v");
    const auto parts = split(release, ".");
    const auto is_number = [](std::string_view part) { return parse_integer<std::uint64_t>(part).has_value(); };
    if (parts.size() != 3 || !std::ranges::all_of(parts, is_number))
        return fail("更新信息中的版本号无效：{}", version);
    return release;
}

Result<std::optional<Feed>> fetch_newer_release(const UpdaterOptions& options) {
    auto response = TRY(fetch(options.feed_url, 30s));
    // This answer means that there is no update and carries no body, so it must be handled before
    // the parsing, which would fail on empty text.
    if (response.status() == no_content)
        return std::nullopt;
    const auto body = TRY(response.read_body());
    auto feed = TRY(explain(parse_json<Feed>(without_bom(body)), "更新信息格式无效：{}"));
    // Only the release numbers are compared, so a program at 1.4.0 is not offered "1.4.0-beta".
    // The offer keeps the full version text for display.
    if (!is_newer_version(TRY(release_of(feed.offer.version)), options.current_version))
        return std::nullopt;
    if (!is_https_url(feed.platforms.windows.url))
        return fail("更新包的地址必须使用 HTTPS。");
    return feed;
}

Result<> download_package(const std::string& url, const Path& file, const Channel<UpdateProgress>& progress) {
    auto response = TRY(explain(fetch(url, 1h), "下载更新失败：{}"));
    const auto total = response.content_length();
    const DownloadMessages messages{"创建更新包文件失败：{}", "下载更新失败：{}", "写入更新包失败：{}"};
    TRY(download_to_file(response, file, messages,
                         [&](std::uint64_t done) { progress.send({done, total, percent_of(done, total)}); }));
    return {};
}

/// The feed is not signed, so it chooses only between our own two names.
std::string_view installer_name(const std::string& url) {
    // Only the path is examined, in lower case, so "/Setup.MSI?x=1" still counts as an MSI package
    // despite its query.
    return to_ascii_lower(Url::parse(url)->path).ends_with(".msi") ? "helmwise-setup.msi" : "helmwise-setup.exe";
}

} // namespace

Result<std::optional<UpdateOffer>> Updater::check() {
    const std::scoped_lock lock(mutex_);
    auto feed = explain(fetch_newer_release(options_), "检查更新失败：{}");
    // The state is settled before TRY below can return the error. A failed check therefore
    // withdraws the earlier offer, just as a check that finds nothing newer does.
    offered_ = feed && *feed ? std::optional((*feed)->platforms.windows) : std::nullopt;
    // An installer of a release that has been withdrawn since, or that this check could not confirm, is not started.
    if (verified_ && verified_->package != offered_)
        verified_.reset();
    auto newer = TRY(std::move(feed));
    if (!newer)
        return std::nullopt;
    return std::move(newer->offer);
}

Result<> Updater::download(const Channel<UpdateProgress>& progress) {
    const std::scoped_lock lock(mutex_);
    // An earlier installer is given up before anything can fail, so after a failed download there
    // is nothing for install to start.
    verified_.reset();
    if (!offered_)
        return fail("没有可下载的更新，请先检查更新。");
    // The signature text is read before the transfer, so a malformed one or one from another key
    // costs no download.
    const auto signature =
        TRY(explain(MinisignSignature::read(offered_->signature, options_.public_key), "更新包签名校验失败：{}"));

    const auto folder_path = sibling_temp_path(platform::temporary_folder(), "helmwise", "update");
    TRY(explain(platform::create_folder(folder_path), "创建更新目录失败：{}"));
    TemporaryPath folder(folder_path);

    // The file gets a name that Windows would run only when it has been verified.
    const auto unverified = folder_path / "download.part";
    const auto installer = folder_path / installer_name(offered_->url);
    TRY(download_package(offered_->url, unverified, progress));
    TRY(explain(signature.verify(unverified), "更新包签名校验失败：{}"));
    TRY(explain(platform::rename_path(unverified, installer), "写入更新包失败：{}"));
    // The package is stored beside the file so that a later check can tell whether the feed still
    // offers the same URL and signature.
    verified_.emplace(std::move(folder), installer, *offered_);
    return {};
}

Result<> Updater::install() {
    const std::scoped_lock lock(mutex_);
    // Taking the installer out of the shared state allows one attempt for each download. If the
    // start fails, download has to run again.
    auto installer = std::move(verified_);
    verified_.reset();
    if (!installer)
        return fail("没有可安装的更新，请先下载更新。");
    // Through the desktop, which asks for the rights that an installer needs.
    if (const auto started = platform::open_with_default_program(to_text(installer->file)); !started)
        return fail("启动更新安装程序失败：系统返回错误码 {}", started.error().code);
    // The started installer still needs its file, so the folder must outlast this object. The
    // default leave never returns, but another one may, and then the local installer is destroyed
    // here.
    installer->folder.keep();
    options_.leave();
    return {};
}

} // namespace helmwise
