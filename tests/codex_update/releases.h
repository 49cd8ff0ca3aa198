/*
 * Builds the release that the update tests serve: a small MSIX-like package and the JSON manifest
 * that announces it. `latest_version` and `official_url` go into both the texts built here and the
 * requests that tests expect, so a change to either reaches both sides at once.
 */
#pragma once

#include "base/digest.h"
#include "kit/codex_fixtures.h"
#include "kit/zip_builder.h"

namespace helmwise::test {

inline constexpr char latest_version[] = "2.0.0.0";
inline constexpr char manifest_request[] = "GET portal.zarv.example/api/client/codex-distribution";
inline constexpr char mirror_manifest_request[] = "GET mirror.zarv.example/latest/manifest";
inline constexpr char official_url[] =
    "https://portal.zarv.example/api/devovur/releases/download/codex-msix-2/Codex-Windows-x64.msix";

inline ZipFile package_manifest(const CodexPackage& package = {.version = latest_version}) {
    return {"AppxManifest.xml", package.manifest()};
}

/// Of the latest version, with the stand-in for its launcher.
inline const std::string& runnable_package() {
    // Built on the first call and shared by reference afterwards. The entries differ in form on
    // purpose: folders with a trailing slash, a path with backslashes, and a percent-encoded name
    // in which `%2540` becomes `%40` when decoded once but `@` when decoded twice.
    static const auto bytes = make_zip({package_manifest(),
                                        {"app/"},
                                        {"app/Codex.exe", StandIn::program_bytes()},
                                        {"app\\resources\\app.asar", "archive"},
                                        {"app/empty/"},
                                        {"app/%40scope/c%2B%2B%20%E6%BE%84%2540", "encoded"},
                                        {"assets/logo.png", "left out"}});
    return bytes;
}

/// The text of a manifest whose official download for x64 is in order.
inline std::string distribution_manifest(std::string_view sha256) {
    // Doubled braces are literal ones to fmt. The size of 7 is that of the body `package`, so a
    // test that serves another body has to change it here.
    return fmt::format(R"({{
        "sources": {{"windows": {{"version": " {0} ", "architectures": {{
            "x64": {{"packageMoniker": "Codex_x64", "version": "{0}", "contentLength": 7}}}}}}}},
        "windowsDownloads": {{"x64": {{"url": "{1}", "sha256": "{2}", "version": "{0}", "bytes": 7}}}},
        "derived": {{"latestChecksums": {{"Codex_x64.Msix": "{2}"}}}}}})",
                       latest_version, official_url, sha256);
}

} // namespace helmwise::test
