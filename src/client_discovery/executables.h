#pragma once

#include "base/client_kind.h"
#include "base/path.h"

#include <optional>
#include <vector>

// Where the clients' programs may be. Nothing here fails: what cannot be established is not found.
namespace helmwise {

struct ClientLocation {
    Path config_path;
    /// The first candidate that exists.
    std::optional<Path> executable;
};

/// In the order of preference; they need not exist.
std::vector<Path> client_executable_candidates(ClientKind kind, const Path& local_app_data);

/// Of the client's Windows package, or of the managed Codex when that is the active one. Asks PowerShell.
/// A Claude Desktop package that the portable copy has overtaken does not count.
std::optional<Path> find_package_executable(ClientKind kind);

/// The package's first application, when it is this client's launcher and is there.
std::optional<Path> package_executable_from_manifest(const Path& folder, ClientKind kind);

} // namespace helmwise
