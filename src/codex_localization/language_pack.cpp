/*
 * Fetches the language pack from the first source that delivers the expected archive. Each source
 * is downloaded to the same destination and checked there for size and digest. A source that fails
 * either step is noted and the next one tried, and the notes form the final error.
 */
#include "codex_localization/language_pack.h"

#include "base/text.h"
#include "base/time.h"
#include "base/url.h"
#include "codex_localization/tool_folder.h"
#include "net/system_download.h"
#include "settings/settings.h"
#include "storage/file_digest.h"

namespace helmwise {
namespace {

std::array<std::string, 2> language_pack_sources() {
    // The version goes in twice, as part of the release folder and of the archive's name, so the
    // two cannot drift apart.
    const auto release =
        fmt::format("releases/download/codex-zh-cn-v{0}/ZARV-Codex-zh-CN-v{0}.zip", LOCALIZATION_TOOL_VERSION);
    return {
        fmt::format("{}/api/devovur/{}", settings::language_pack_origin(), release),
        fmt::format("{}/{}/zarv-connect-releases/{}", settings::language_pack_mirror_origin(),
                    settings::language_pack_mirror_account(), release),
    };
}

// Shortens an address to its host for the error text, with "unknown" where it cannot be parsed.
std::string host_label(std::string_view address) {
    const auto url = Url::parse(address);
    return url && !url->host.empty() ? url->host : "unknown";
}

Result<std::uint64_t> download_and_verify(const std::string& url, const Path& destination) {
    TRY(download_with_system_curl(url, destination, 600s));
    auto file = TRY(explain(platform::File::open(destination, platform::File::Mode::read), "读取汉化语言包失败：{}"));
    const auto size = TRY(explain(file.size(), "读取汉化语言包大小失败：{}"));
    if (size == 0)
        return fail("汉化语言包为空");
    // Both sources must yield this one digest, so a new archive needs a new built-in digest along
    // with the version.
    const auto digest = TRY(explain(file_sha256_hex(file), "校验汉化语言包失败：{}"));
    if (!equals_ignore_ascii_case(digest, settings::language_pack_sha256()))
        return fail("汉化语言包 SHA-256 不匹配");
    return size;
}

} // namespace

Result<std::uint64_t> download_language_pack(const Path& destination) {
    std::vector<std::string> failures;
    for (const auto& url : language_pack_sources()) {
        auto size = download_and_verify(url, destination);
        if (size)
            return size;
        failures.push_back(fmt::format("{}: {}", host_label(url), size.error()));
    }
    return fail("下载汉化语言包失败，所有镜像均不可用：{}", join(failures, "；"));
}

} // namespace helmwise
