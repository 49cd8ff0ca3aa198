#pragma once

#include "base/path.h"
#include "base/result.h"
#include "base/time.h"

namespace helmwise {

/// Posts the head of the queue, at most 50 events in at most 128 KiB, and removes it once the collector has
/// confirmed exactly those events. Without a collector it does nothing and succeeds.
Result<> upload_outbox_batch(const Path& folder, Duration request_limit);

struct FlushLimits {
    int attempts = 4;
    /// After a failed attempt; it doubles from one attempt to the next.
    Duration first_pause = 1s;
    Duration request = 30s;
};

/// Uploads a batch an attempt until the queue is empty. Gives up at once when another flush, of any process, is
/// under way. Failures are silent.
void drain_outbox(const Path& folder, const FlushLimits& limits);

} // namespace helmwise
