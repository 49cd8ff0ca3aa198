#pragma once

#include "process/runner.h"

#include <optional>
#include <string>

// Values go into a script through quote_for_powershell, and no other way.
namespace helmwise {

/// The first statement of every script whose output is read.
inline constexpr std::string_view powershell_utf8_output =
    "[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding($false)";

/// The statement that has Windows install a package, closing the application if need be. It throws on a refusal.
std::string add_appx_package_statement(const Path& package);

/// A hidden PowerShell for a script that only asks.
ProcessCommand powershell_query(std::string script);
/// A hidden PowerShell for a script that does work, whatever the machine's execution policy.
ProcessCommand powershell_task(std::string script);

/// What a query printed, decoded and trimmed. Nothing when it could not run, failed or printed nothing.
std::optional<std::string> probe_with_powershell(std::string script, Duration limit = 10s);
/// The same for a PowerShell that is started in another way.
std::optional<std::string> probe_with_powershell(const ProcessCommand& powershell, Duration limit = 10s);

} // namespace helmwise
