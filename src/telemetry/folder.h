#pragma once

#include "platform/files.h"

#include <optional>
#include <string>

// Every process of the program shares one telemetry folder, the installer's report run among them.
// Lock order: sessions.lock or flush.lock first, then device-seed.lock or outbox.lock.
namespace helmwise {

/// Touches nothing on disk.
Result<Path> telemetry_dir();

/// Whether what happened then is more than 30 days ago, and no longer worth reporting.
bool is_expired(std::uint64_t unix_time);

/// Waits for the exclusive lock, which lasts until the file is closed. Creates the folder.
IoResult<platform::File> open_lock_file(const Path& path);
/// Nothing when somebody else holds it, in this process or another.
IoResult<std::optional<platform::File>> try_lock_file(const Path& path);

/// The digest of a random seed that is made on first use, and again when it is damaged.
IoResult<std::string> device_id(const Path& folder);

} // namespace helmwise
