#pragma once

#include "platform/files.h"

#include <optional>

namespace helmwise {

/// Waits for the exclusive lock, which lasts until the file is closed. Creates the folder.
IoResult<platform::File> open_lock_file(const Path& path);
/// Nothing when somebody else holds it, in this process or another.
IoResult<std::optional<platform::File>> try_lock_file(const Path& path);

} // namespace helmwise
