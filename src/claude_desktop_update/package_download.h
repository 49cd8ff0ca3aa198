#pragma once

#include "claude_desktop_update/release.h"
#include "ipc/progress.h"
#include "net/download.h"

namespace helmwise {

struct ClaudeDesktopDownload : Download {
    /// What the progress was measured against: the release's size, or else the one that the server declared.
    std::optional<std::uint64_t> total_bytes;
};

/// Without a proxy, a resume or a retry. After a failure the partial file is the caller's to remove.
Result<ClaudeDesktopDownload> download_claude_desktop_package(const std::string& url,
                                                              const ClaudeDesktopRelease& release, const Path& file,
                                                              const ClientInstallChannel& progress);

/// Against whatever the release states, which may be nothing.
Result<> verify_claude_desktop_package(const ClaudeDesktopRelease& release, const Download& download);

} // namespace helmwise
