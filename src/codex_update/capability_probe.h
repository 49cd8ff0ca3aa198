#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace helmwise {

/// Texts for the user, about how this machine stands to registering packages.
struct DeploymentCapability {
    /// With any of these it is not worth trying.
    std::vector<std::string> blockers;
    std::vector<std::string> notes;
};

/// Asks PowerShell, for up to two minutes.
DeploymentCapability probe_deployment_capability();
/// Of the probe's "key=value" lines.
DeploymentCapability evaluate_capability_report(std::string_view text);

} // namespace helmwise
