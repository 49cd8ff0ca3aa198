#include "codex_install/discovery.h"

#include "base/quoting.h"
#include "base/text.h"
#include "base/version.h"
#include "codex_install/managed_folder.h"
#include "codex_install/managed_metadata.h"
#include "codex_install/manifest.h"
#include "process/powershell.h"

namespace helmwise {
namespace {

std::optional<std::string> query_newest_package(std::string_view packages, std::string_view property) {
    return probe_with_powershell(
        powershell_task(fmt::format("{}; ({} | Sort-Object Version -Descending | Select-Object -First 1).{}",
                                    powershell_utf8_output, packages, property)));
}

std::optional<CodexInstall> find_managed_copy(const Path& root) {
    const auto metadata = read_verified_managed_metadata(root);
    if (!metadata)
        return std::nullopt;
    const auto executable = RelativePath::parse(metadata->entry).value().below(root);
    return CodexInstall{ActiveInstallKind::portable, root, executable, metadata->version};
}

} // namespace

std::optional<CodexInstall> detect_active_codex_install() {
    const auto registered = query_registered_codex_package();
    const auto root = managed_codex_root();
    if (!root)
        return registered;
    recover_interrupted_activation();
    const auto managed = find_managed_copy(*root);

    if (const auto kind_file = active_kind_path(*root); platform::path_exists(kind_file)) {
        const auto kind = recorded_install_kind(kind_file);
        if (!kind)
            return std::nullopt;
        return kind == ActiveInstallKind::portable ? managed : registered;
    }
    return managed && (!registered || is_newer_version(managed->version, registered->version)) ? managed : registered;
}

std::optional<std::string> installed_codex_version() {
    return detect_active_codex_install().transform([](const CodexInstall& install) { return install.version; });
}

std::optional<CodexInstall> query_registered_codex_package() {
    const auto location = query_newest_package(
        "Get-AppxPackage | Where-Object { $_.Name -eq 'OpenAI.Codex' -or $_.Name -eq 'OpenAI.Codex_customer-install' }",
        "InstallLocation");
    if (!location)
        return std::nullopt;
    const auto root = to_path(*location);
    const auto manifest = parse_registered_codex_manifest(read_appx_manifest(root).value_or(""));
    if (!manifest || !platform::is_file(manifest->executable.below(root)))
        return std::nullopt;
    return CodexInstall{ActiveInstallKind::registered, root, manifest->executable.below(root), manifest->version};
}

std::optional<std::string> query_appx_package_version(std::string_view name) {
    const auto printed =
        query_newest_package(fmt::format("Get-AppxPackage -Name {}", quote_for_powershell(name)), "Version.ToString()");
    const auto version = non_blank(replace_all(printed.value_or(""), utf8_bom, ""));
    return version == "0" ? std::nullopt : version;
}

} // namespace helmwise
