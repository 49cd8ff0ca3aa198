#pragma once

#include "kit/stand_in.h"

// Codex in its two forms, in the current test's profile. The launcher is the stand-in program:
//
//     const auto root = put_managed_codex({.version = "1.2.0"});
//     StandIn::named("Codex.exe").always({step::hangs()});
namespace helmwise::test {

struct CodexPackage {
    std::string version = "1.2.3.0";
    std::string identity = "OpenAI.Codex";
    std::string architecture = "x64";
    std::string launcher = "Codex.exe";

    /// The text of its AppxManifest.xml.
    std::string manifest() const;
};

/// A complete, flattened managed copy. Returns its root.
Path put_managed_codex(const CodexPackage& package = {});
/// Writes the kind file and returns its path.
Path put_active_kind(std::string_view text);

/// What only the query for the registered package's folder contains.
inline constexpr char registered_codex_query[] =
    "'OpenAI.Codex_customer-install' } | Sort-Object Version -Descending | Select-Object -First 1).InstallLocation";

/// The files of an installed package, of which Windows knows nothing yet. Returns their folder.
Path put_codex_package_folder(const CodexPackage& package = {});
/// The same, and PowerShell names that folder when asked.
Path put_registered_codex(StandIn& powershell, const CodexPackage& package = {});

} // namespace helmwise::test
