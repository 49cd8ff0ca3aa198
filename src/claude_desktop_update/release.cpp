#include "claude_desktop_update/release.h"

#include "base/encoding.h"
#include "base/record.h"
#include "base/text.h"
#include "base/url.h"
#include "net/json_document.h"
#include "settings/settings.h"

namespace helmwise {
namespace {

constexpr std::array TRUSTED_DOWNLOAD_HOSTS{settings::claude_desktop_mirror_origin, settings::claude_download_origin,
                                            settings::claude_api_origin, settings::application_site_origin};

std::string_view trimmed_text(const Json& value) {
    return value.text() ? trim(*value.text()) : "";
}

} // namespace

std::string claude_desktop_package_url() {
    return settings::claude_desktop_mirror_origin() + "/latest/win-x64";
}

Json fetch_claude_desktop_manifest() {
    return fetch_json(settings::claude_desktop_mirror_origin() + "/latest/manifest",
                      {.total_limit = 15s,
                       .redirects = HttpOptions::Redirects::https_only,
                       .default_proxy = HttpOptions::DefaultProxy::none})
        .value_or(Json());
}

ClaudeDesktopRelease read_claude_desktop_release(const Json& manifest) {
    const auto version = non_blank(trimmed_text(manifest["version"]));
    const auto& source = manifest["sources"]["windows"]["x64"];
    const auto size = from_json<std::optional<std::uint64_t>>(source["contentLength"]);
    const auto digest = to_ascii_lower(trimmed_text(source["sha256"]));

    const bool size_is_sound = size && size->value_or(1) > 0;
    const bool digest_is_sound = source["sha256"].is_null() || is_hex(digest, 64);
    if (!is_trusted_download_url(trimmed_text(source["url"])) || !size_is_sound || !digest_is_sound)
        return {version};
    return {version, *size, non_blank(digest)};
}

bool is_trusted_download_url(std::string_view text) {
    const auto url = text.size() <= 4096 ? Url::parse(text) : std::nullopt;
    const auto has_its_host = [&](const settings::Setting& origin) {
        return Url::parse(origin()).value_or(Url()).host == url->host;
    };
    return url && url->scheme == "https" && std::ranges::any_of(TRUSTED_DOWNLOAD_HOSTS, has_its_host);
}

} // namespace helmwise
