/*
 * Finds the newest Codex release, decides where to download it from and compares it with the
 * installed copy. The manifest comes from two sources tried in order, and each source may be read
 * through the system's download tool when the in-app client cannot connect. A manifest counts as
 * usable once it names a version, and the later steps rely on that. The manifest's own download
 * address is taken only when its download record agrees with its package record and the address
 * has the expected form; otherwise the mirror's address is used.
 */
#include "codex_update/distribution.h"

#include "base/encoding.h"
#include "base/text.h"
#include "base/url.h"
#include "base/version.h"
#include "codex_install/discovery.h"
#include "codex_install/manifest.h"
#include "net/http.h"
#include "net/system_download.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "settings/settings.h"
#include "storage/temporary_path.h"

namespace helmwise {
namespace {

/// A value of the wrong type counts as absent.
std::optional<std::string> text_of(const Json& json) {
    return json.text() ? std::optional(*json.text()) : std::nullopt;
}

// Serves both the error texts, where an address that does not parse still needs a name, and the
// host comparison in is_official_package_url.
std::string host_of(std::string_view address) {
    const auto url = Url::parse(address);
    return url && !url->host.empty() ? url->host : "unknown";
}

struct CodexDistributionManifest {
    Json document;
    // fetch_manifest builds the struct from the document alone, so this default picks the
    // architecture for both package() and download().
    std::string_view architecture = codex_machine_architecture();

    const Json& windows() const { return document["sources"]["windows"]; }
    const Json& package() const { return windows()["architectures"][architecture]; }
    const Json& download() const { return document["windowsDownloads"][architecture]; }

    // A blank version ends up the same as a missing one, so fetch_manifest refuses both.
    std::optional<std::string> latest_version() const { return text_of(windows()["version"]).and_then(non_blank); }

    // Takes two lookups: the package's moniker is read first and, with ".Msix" appended, is the
    // key into the checksum table. A moniker of "A_1.0_x64" reads the entry "A_1.0_x64.Msix". If
    // either text is missing, there is no checksum.
    std::optional<std::string> checksum() const {
        return text_of(package()["packageMoniker"]).and_then([&](const std::string& moniker) {
            return text_of(document["derived"]["latestChecksums"][moniker + ".Msix"]);
        });
    }

    // The manifest describes the package in two places, and the direct download is usable only
    // when digest, version and size agree in both.
    bool download_is_the_package() const {
        const auto sha256 = checksum().value_or("");
        const auto& version = download()["version"];
        const auto& bytes = download()["bytes"];
        // Two absent values would compare equal, so each pair also needs a real value: 64
        // hexadecimal digits, a textual version and a size above zero. The digests are compared
        // with their case, so a difference in case alone also sends the caller to the mirror.
        return is_hex(sha256, 64) && text_of(download()["sha256"]) == sha256 && version.text() &&
               version == package()["version"] && from_json<std::uint64_t>(bytes).value_or(0) > 0 &&
               bytes == package()["contentLength"];
    }
};

Result<Json> fetch_manifest_via_system_download(const std::string& url) {
    // Process id and time in the name keep simultaneous fetches, in this process or another, from
    // writing to the same file.
    const TemporaryPath file(platform::temporary_folder() / fmt::format("ZARV-Codex-manifest-{}-{}.json",
                                                                        platform::current_process_id(),
                                                                        unix_nanoseconds()));
    TRY(download_with_system_curl(url, file.path(), 60s));
    const auto text = TRY(explain(platform::read_file(file.path()), "读取 Windows 系统下载结果失败（{}）"));
    return explain(Json::parse(text), "Windows 系统下载内容不是有效 JSON（{}）");
}

// Only a request that gets no response falls back to the system download. Once the server has
// answered, a bad status, an unreadable body or invalid JSON ends the attempt with this source.
Result<Json> fetch_document(const HttpClient& client, const std::string& url) {
    auto response = client.send({.url = url});
    if (!response)
        return explain(fetch_manifest_via_system_download(url), "应用内连接失败（{}）；{}", response.error());
    TRY(explain(response->check_status(), "HTTP 状态失败（{}）"));
    const auto body = TRY(explain(response->read_body(), "JSON 解析失败（{}）"));
    return explain(Json::parse(body), "JSON 解析失败（{}）");
}

// Guarantees a version to everything downstream; check_codex_latest_version dereferences
// latest_version without asking again.
Result<CodexDistributionManifest> fetch_manifest(const HttpClient& client, const std::string& url) {
    CodexDistributionManifest manifest{TRY(fetch_document(client, url))};
    if (!manifest.latest_version())
        return fail("返回内容缺少有效的 sources.windows.version");
    return manifest;
}

Result<CodexDistributionManifest> fetch_first_usable_manifest() {
    // The manifest vouches for code that we run, so it must never travel in the clear.
    const HttpOptions options{
        .total_limit = 60s, .connect_limit = 20s, .redirects = HttpOptions::Redirects::https_only};
    const auto client = TRY(explain(HttpClient::create(options), "创建 Codex 版本检查器失败：{}"));

    std::vector<std::string> errors;
    // Order is preference: the second source is contacted only when the first gives no usable
    // manifest. The failures are collected so that the final message names each host with its own
    // reason.
    for (const auto& url : {settings::codex_distribution_origin() + "/api/client/codex-distribution",
                            settings::installer_mirror_origin() + "/latest/manifest"}) {
        auto manifest = fetch_manifest(client, url);
        if (manifest)
            return manifest;
        errors.push_back(fmt::format("{}: {}", host_of(url), manifest.error()));
    }
    return fail("读取 Codex 版本信息失败，所有来源均不可用：{}", join(errors, "；"));
}

// Everything but the release part of the path is pinned. With architecture "x64", a path ending in
// "codex-msix-1/Codex-Windows-x64.msix" passes on the right host, while the same address with
// "?a=1" added, or with another architecture's file name, does not.
bool is_official_package_url(std::string_view address, std::string_view architecture) {
    const auto url = Url::parse(address);
    return url && url->scheme == "https" && url->host == host_of(settings::codex_distribution_origin()) && !url->port &&
           !url->has_credentials && !url->query && !url->fragment &&
           url->path.starts_with("/api/devovur/releases/download/codex-msix-") &&
           url->path.ends_with(fmt::format("/Codex-Windows-{}.msix", architecture));
}

// No value is not an error here: the caller then uses the mirror.
std::optional<std::string> official_codex_download_url(const CodexDistributionManifest& manifest) {
    const auto url = text_of(manifest.download()["url"]);
    const bool trusted =
        url && manifest.download_is_the_package() && is_official_package_url(*url, manifest.architecture);
    return trusted ? url : std::nullopt;
}

// The address names no version, so what it serves can change after the manifest was read. The
// expected digest, where the manifest has one, ties the download to that manifest.
std::string mirror_codex_download_url(std::string_view architecture) {
    return fmt::format("{}/latest/win-{}", settings::installer_mirror_origin(), architecture);
}

} // namespace

Result<CodexUpdateStatus> check_codex_latest_version() {
    const auto manifest = TRY(fetch_first_usable_manifest());
    CodexUpdateStatus status;
    status.latest_version = manifest.latest_version();
    status.expected_sha256 = manifest.checksum();
    status.download_url =
        official_codex_download_url(manifest).value_or(mirror_codex_download_url(manifest.architecture));

    // With a copy present, equal versions mean no update. With none, current_version stays unset
    // and the release is offered as available whatever its version.
    if (const auto current = detect_active_codex_install()) {
        status.installed = true;
        status.installation_type = current->is_managed() ? InstallationType::portable : InstallationType::installed;
        status.current_version = current->version;
        status.available = is_newer_version(*status.latest_version, current->version);
        status.detail = status.available ? "发现可用更新" : "当前已是最新版本";
    } else {
        status.available = true;
        status.detail = "未检测到 Codex，可直接下载安装";
    }
    return status;
}

} // namespace helmwise
