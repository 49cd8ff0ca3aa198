#include "kit/codex_fixtures.h"

#include "base/digest.h"
#include "platform/environment.h"

namespace helmwise::test {
namespace {

Path programs_folder() {
    return platform::environment_path("LOCALAPPDATA").value() / "Programs";
}

} // namespace

std::string CodexPackage::manifest() const {
    // Fields are inserted without XML escaping, so they must hold no markup characters. The
    // launcher is named below app, where the package folder has it; the managed copy keeps this
    // text although its launcher lies directly in the root.
    return fmt::format(R"(<?xml version="1.0" encoding="utf-8"?>
<Package xmlns="http://schemas.microsoft.com/appx/manifest/foundation/windows10">
  <Identity Name="{}" Version="{}" ProcessorArchitecture="{}" />
  <Applications><Application Id="App" Executable="app\{}" /></Applications>
</Package>)",
                       identity, version, architecture, launcher);
}

Path put_managed_codex(const CodexPackage& package) {
    const auto root = programs_folder() / "Codex";
    // entrySha256 is taken from the very bytes written as the launcher below, so the two must
    // change together. sourceSha256 is the digest of a mere text, as there is no package file
    // here.
    const Json metadata = Json::Object{
        {"schema", 1},
        {"identity", package.identity},
        {"version", package.version},
        {"arch", package.architecture},
        {"entry", package.launcher},
        {"sourceSha256", sha256_hex("the package")},
        {"installComplete", true},
        {"layout", "flatten-v1"},
        {"entrySha256", sha256_hex(StandIn::program_bytes())},
        {"activeInstallKind", "portable"},
        {"noSandbox", nullptr},
    };
    put_file(root / package.launcher, StandIn::program_bytes());
    put_file(root / "AppxManifest.xml", package.manifest());
    put_file(root / ".codex-managed", metadata.compact());
    return root;
}

Path put_active_kind(std::string_view text) {
    const auto file = programs_folder() / ".codex-active-kind";
    put_file(file, text);
    return file;
}

Path put_codex_package_folder(const CodexPackage& package) {
    const auto folder = platform::environment_path("ProgramFiles").value() / "WindowsApps" /
                        fmt::format("{}_{}_{}", package.identity, package.version, package.architecture);
    put_file(folder / "app" / package.launcher, StandIn::program_bytes());
    put_file(folder / "AppxManifest.xml", package.manifest());
    return folder;
}

Path put_registered_codex(StandIn& powershell, const CodexPackage& package) {
    const auto folder = put_codex_package_folder(package);
    // The line end is there because PowerShell ends a printed line with one, and the reader has to
    // cope with it.
    powershell.when(registered_codex_query, {step::prints(to_text(folder) + "\r\n")});
    return folder;
}

} // namespace helmwise::test
