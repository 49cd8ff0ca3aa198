#pragma once

#include "ipc/update_status.h"

namespace helmwise {

/// It always has a latest version and a download address.
struct CodexUpdateStatus : UpdateStatus {
    /// As the manifest has it. Not for the page.
    std::optional<std::string> expected_sha256;
};

/// Sets the distribution manifest, from the first source that has a usable one, against what is installed.
Result<CodexUpdateStatus> check_codex_latest_version();

} // namespace helmwise
