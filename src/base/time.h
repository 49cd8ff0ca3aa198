#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace helmwise {

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;

/// Since 1970; 0 when the clock reads earlier.
std::uint64_t unix_seconds();
std::uint64_t unix_nanoseconds();

/// "1970-01-01T00:00:00Z"
std::string format_utc(std::uint64_t unix_time);

/// Measures from its creation on the monotonic clock.
class Stopwatch {
public:
    Duration elapsed() const { return std::chrono::floor<Duration>(std::chrono::steady_clock::now() - start_); }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

/// Asks at once and then at every interval. False when the limit passes first.
bool wait_until(auto condition, Duration limit, Duration interval) {
    for (const Stopwatch watch; !condition(); std::this_thread::sleep_for(interval))
        if (watch.elapsed() >= limit)
            return false;
    return true;
}

} // namespace helmwise
