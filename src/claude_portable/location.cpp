#include "claude_portable/location.h"

#include "base/text.h"
#include "base/version.h"
#include "base/xml.h"
#include "claude_portable/install.h"
#include "codex_install/discovery.h"
#include "codex_install/manifest.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace helmwise {
namespace {

std::optional<std::string> identity_version_in(const Path& root) {
    const auto manifest = XmlElement::parse(read_appx_manifest(root).value_or(""));
    const auto* identity = manifest ? manifest->find("Identity") : nullptr;
    const auto version = identity ? identity->attribute("Version") : std::nullopt;
    return version && !version->empty() && is_ascii_digit(version->front()) ? version : std::nullopt;
}

std::optional<std::string> portable_claude_version() {
    return find_portable_claude_executable() ? identity_version_in(*portable_claude_root()) : std::nullopt;
}

} // namespace

std::optional<Path> portable_claude_root() {
    if (const auto local_app_data = platform::environment_path("LOCALAPPDATA"))
        return *local_app_data / "ZARVPortable" / "Claude";
    return std::nullopt;
}

std::optional<Path> claude_executable_in(const Path& root) {
    for (const auto& folder : {root / "app", root})
        for (const auto* name : {"claude.exe", "Claude.exe"})
            if (platform::is_file(folder / name))
                return folder / name;
    return std::nullopt;
}

std::optional<Path> find_portable_claude_executable() {
    const auto root = portable_claude_root();
    if (root && !platform::path_exists(*root))
        recover_portable_claude();
    return root ? claude_executable_in(*root) : std::nullopt;
}

bool is_portable_claude_newer(const Path& package_folder) {
    const auto portable = portable_claude_version();
    const auto packaged = identity_version_in(package_folder);
    return portable && packaged && is_newer_version(*portable, *packaged);
}

std::optional<std::string> claude_desktop_version() {
    return portable_claude_version().or_else([] { return query_appx_package_version("Claude"); });
}

} // namespace helmwise
