#pragma once

#include "client_discovery/executables.h"

#include <string>

// These wait for PowerShell and never fail: what cannot be established is not found.
namespace helmwise {

/// The AppUserModelID under which the Start menu knows the client.
std::optional<std::string> find_start_app_id(ClientKind kind);

/// The executable that we report for the client, wherever it was found.
std::optional<Path> find_start_menu_shortcut(ClientKind kind, const ClientLocation& location);
/// The same for a client without a package: in its usual place, or where its shortcut leads.
std::optional<Path> find_unpackaged_executable(ClientKind kind, const ClientLocation& location);

} // namespace helmwise
