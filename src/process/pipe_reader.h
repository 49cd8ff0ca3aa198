#pragma once

#include "platform/process.h"

#include <limits>
#include <memory>

namespace helmwise {

/// Drains a pipe on a thread of its own, so that the writer never stalls. Nobody has to wait for that thread:
/// when a grandchild keeps the pipe open, it ends by itself later.
class PipeReader {
public:
    static constexpr auto everything = std::numeric_limits<std::size_t>::max();

    /// Only the last `kept` bytes are held.
    explicit PipeReader(platform::File pipe, std::size_t kept = everything);

    /// Whether the pipe has ended, or failed, after waiting at most that long.
    bool wait_for_end(Duration limit) const;
    /// What has come so far.
    std::string bytes() const;
    /// The read error that ended the pipe early, if any.
    IoResult<> status() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

/// A child with both of its streams being drained.
struct CapturedChild {
    platform::Child child;
    PipeReader output;
    PipeReader errors;

    static IoResult<CapturedChild> start(const ProcessCommand& command, std::size_t kept = PipeReader::everything);

    bool wait_for_pipes(Duration limit) const;
};

} // namespace helmwise
