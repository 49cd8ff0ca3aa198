#pragma once

#include "base/record.h"

#include <optional>
#include <string>

namespace helmwise {

enum class InstallationType { installed, portable };

constexpr auto enum_ids(InstallationType) {
    return std::to_array<std::string_view>({"installed", "portable"});
}

/// The answer of a client's update check.
struct UpdateStatus {
    bool installed = false;
    std::optional<InstallationType> installation_type;
    std::optional<std::string> current_version;
    std::optional<std::string> latest_version;
    /// These two are what the product is built for, not what the machine is.
    std::string platform = "windows";
    std::string architecture = "x86_64";
    std::string download_url;
    bool available = false;
    std::string detail;

    void describe(Fields& fields) {
        fields.required("installed", installed);
        fields.optional("installationType", installation_type);
        fields.optional("currentVersion", current_version);
        fields.optional("latestVersion", latest_version);
        fields.required("platform", platform);
        fields.required("architecture", architecture);
        fields.required("downloadUrl", download_url);
        fields.required("available", available);
        fields.required("detail", detail);
    }
};

} // namespace helmwise
