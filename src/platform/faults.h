#pragma once

#include "base/path.h"

#include <initializer_list>
#include <string_view>
#include <vector>

// For a process that is beyond saving. Its heap and its locks may be in any state, so a handler must use neither.
namespace helmwise::platform {

using FaultHandler = void (*)() noexcept;

/// The handler runs on the thread that aborts or faults (a bad access, an illegal instruction). Then the process ends
/// with that code, but on Windows a fault goes on to the filter before ours, and so to the system's error report.
/// On Linux the handler hears of a stack overflow only on the thread that calls this.
void handle_faults(FaultHandler handler, int exit_code);

/// Without destructors, exit handlers or flushed streams.
[[noreturn]] void end_process_at_once(int exit_code) noexcept;

/// A file that a handler can write, because every name it takes is worked out beforehand.
class EmergencyFile {
public:
    explicit EmergencyFile(Path path) : path_(std::move(path)) {
        for (auto folder = path_.parent_path(); folder.has_relative_path(); folder = folder.parent_path())
            folders_.insert(folders_.begin(), folder);
    }

    /// Creates missing folders and replaces what the file held. Failures are silent.
    void write(std::initializer_list<std::string_view> pieces) const noexcept;

private:
    Path path_;
    std::vector<Path> folders_;
};

} // namespace helmwise::platform
