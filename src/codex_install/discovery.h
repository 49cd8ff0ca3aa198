#pragma once

#include "codex_install/active_kind.h"

#include <optional>
#include <string>

// Each of these asks PowerShell anew, for up to ten seconds. Whatever cannot be established is "nothing".
namespace helmwise {

/// A usable Codex in either form.
struct CodexInstall {
    ActiveInstallKind kind;
    /// The managed root, or the folder in which Windows keeps the package.
    Path root;
    Path executable;
    std::string version;

    bool is_managed() const { return kind == ActiveInstallKind::portable; }
};

/// The form that the kind file names, and then never the other. Without that file the newer of the two, and on
/// a tie the registered package. What an install that died has left is put right first.
std::optional<CodexInstall> detect_active_codex_install();
std::optional<std::string> installed_codex_version();

/// The newest package that Windows has, active or not.
std::optional<CodexInstall> query_registered_codex_package();

/// Of the newest installed package with that name, in which "*" is a wildcard.
std::optional<std::string> query_appx_package_version(std::string_view name);

} // namespace helmwise
