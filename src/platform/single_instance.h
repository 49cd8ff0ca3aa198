#pragma once

#include "base/path.h"
#include "platform/handle.h"
#include "platform/io_error.h"

#include <optional>
#include <string_view>

namespace helmwise::platform {

/// Held by the one process of a user that shows the program's window; it ends with that process. On Windows it is a
/// kernel object of the session, named from `name` and the user; elsewhere a lock on a file in `folder`, which is the
/// user's own.
class InstanceGuard {
public:
    /// Nothing while another holder has it, in this process or another.
    static IoResult<std::optional<InstanceGuard>> take(std::string_view name, const Path& folder);

    /// Lets later starts bring this process's window forward; call it once the window is up. On Windows they find the
    /// window by themselves.
    IoResult<> announce_window();

private:
    explicit InstanceGuard(Handle handle) : handle_(std::move(handle)) {}

    /// The kernel object, or the locked file.
    Handle handle_;
};

/// Brings the holder's window forward, restored if it was minimised. False while the holder shows none: it may be
/// about to, or be ending.
bool present_window_of_holder(std::string_view name, const Path& folder);

} // namespace helmwise::platform
