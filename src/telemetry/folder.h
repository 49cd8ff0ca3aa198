#pragma once

#include "storage/lock_file.h"

#include <string>

// Every process of the program shares one telemetry folder, the installer's report run among them.
// Lock order: sessions.lock or flush.lock first, then device-seed.lock or outbox.lock.
namespace helmwise {

/// Touches nothing on disk.
Result<Path> telemetry_dir();

/// Whether what happened then is more than 30 days ago, and no longer worth reporting.
bool is_expired(std::uint64_t unix_time);

/// The digest of a random seed that is made on first use, and again when it is damaged.
IoResult<std::string> device_id(const Path& folder);

} // namespace helmwise
