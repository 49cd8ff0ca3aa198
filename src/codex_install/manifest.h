#pragma once

#include "base/relative_path.h"
#include "base/result.h"

#include <initializer_list>
#include <optional>
#include <string>

namespace helmwise {

inline constexpr std::string_view appx_manifest_name = "AppxManifest.xml";
inline constexpr std::string_view codex_package_identity = "OpenAI.Codex";

/// What a package manifest says, once it has been found to describe the Codex desktop app for this machine.
struct CodexAppxManifest {
    /// "app/Codex.exe" or "app/ChatGPT.exe", the file name in any case.
    RelativePath executable;
    /// As written; it may be empty.
    std::string version;
    /// Lower-case; "neutral" when the manifest names none.
    std::string architecture;
};

/// "arm64" or "x64".
std::string_view codex_machine_architecture();

Result<CodexAppxManifest> parse_codex_appx_manifest(std::string_view text, std::string_view architecture,
                                                    std::initializer_list<std::string_view> identities);
/// For a package that is, or is to become, a managed copy.
Result<CodexAppxManifest> parse_codex_package_manifest(std::string_view text);
/// For a package that Windows has installed, which may have a second identity.
Result<CodexAppxManifest> parse_registered_codex_manifest(std::string_view text);

/// The text of the folder's manifest. Nothing when it cannot be read or is not UTF-8.
std::optional<std::string> read_appx_manifest(const Path& folder);

} // namespace helmwise
