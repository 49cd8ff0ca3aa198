#pragma once

#include "ipc/call.h"

#include <cstdint>
#include <optional>
#include <string>

// What the install commands tell the page while they run:
//
//     progress.send({.stage = InstallStage::preparing, .detail = "正在检查最新版本…"});
namespace helmwise {

enum class InstallStage { preparing, downloading, verifying, installing, portable, complete, error };

constexpr auto enum_ids(InstallStage) {
    return std::to_array<std::string_view>(
        {"preparing", "downloading", "verifying", "installing", "portable", "complete", "error"});
}

/// As a Windows package, or as a copy that we unpacked ourselves.
enum class InstallMethod { appx, portable };

constexpr auto enum_ids(InstallMethod) {
    return std::to_array<std::string_view>({"appx", "portable"});
}

struct ClientInstallProgress {
    InstallStage stage{};
    std::optional<std::uint8_t> percent;
    /// The line that the user sees.
    std::string detail;
    std::uint64_t downloaded_bytes = 0;
    std::optional<std::uint64_t> total_bytes;
    /// Only in the final record.
    std::optional<Path> install_path;

    void describe(Fields& fields) {
        fields.required("stage", stage);
        fields.optional("percent", percent);
        fields.required("detail", detail);
        fields.required("downloadedBytes", downloaded_bytes);
        fields.optional("totalBytes", total_bytes);
        fields.optional("installPath", install_path);
    }
};

/// The Codex install also says which way it is going.
struct InstallProgress {
    ClientInstallProgress step;
    std::optional<InstallMethod> install_method;

    void describe(Fields& fields) {
        step.describe(fields);
        fields.optional("installMethod", install_method);
    }
};

using ClientInstallChannel = Channel<ClientInstallProgress>;
using InstallChannel = Channel<InstallProgress>;

constexpr std::optional<InstallMethod> install_method_for_stage(InstallStage stage) {
    switch (stage) {
    case InstallStage::installing: return InstallMethod::appx;
    case InstallStage::portable: return InstallMethod::portable;
    default: return std::nullopt;
    }
}

/// With the method that the stage implies.
inline void emit_install_progress(const InstallChannel& channel, const ClientInstallProgress& step) {
    channel.send({step, install_method_for_stage(step.stage)});
}

/// Sends the message as the last record and fails with it: `return emit_client_install_error(channel, message);`
[[nodiscard]] inline std::unexpected<std::string> emit_client_install_error(const ClientInstallChannel& channel,
                                                                            std::string message) {
    channel.send({.stage = InstallStage::error, .detail = message});
    return std::unexpected(std::move(message));
}

} // namespace helmwise
