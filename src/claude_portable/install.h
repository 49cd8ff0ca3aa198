#pragma once

#include "ipc/progress.h"

#include <cstdint>
#include <functional>

namespace helmwise {

using UnpackListener = std::function<void(std::uint64_t done_bytes, std::uint64_t total_bytes)>;

/// Unpacks a Claude Desktop package as the portable copy and returns its main executable. A failure leaves the old
/// copy as it was. Nothing here checks where the package came from: the caller must have verified it.
Result<Path> install_claude_desktop_portable(const Path& package, const UnpackListener& on_progress);

/// After an install that died: puts back the copy it had moved aside and removes what it had unpacked.
void recover_portable_claude();

/// The application's files, as opposed to what only Windows' package manager reads.
bool is_portable_package_entry(std::string_view name);

/// Sends a record every five percent.
UnpackListener portable_unpack_progress(ClientInstallChannel channel);

} // namespace helmwise
