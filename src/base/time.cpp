/*
 * Reads the system clock as an unsigned count since 1970 and spells such a count of seconds as a
 * UTC time stamp.
 */
#include "base/time.h"

#include <fmt/format.h>

#include <algorithm>

namespace helmwise {

std::uint64_t unix_seconds() {
    return unix_nanoseconds() / 1'000'000'000;
}

std::uint64_t unix_nanoseconds() {
    const std::chrono::nanoseconds now = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before 1970 gives a negative count, which the cast alone would turn into a huge
    // number.
    return static_cast<std::uint64_t>(std::max(now, 0ns).count());
}

std::string format_utc(std::uint64_t unix_time) {
    using namespace std::chrono;
    // 86461 is one day and 61 seconds, so it gives "1970-01-02T00:01:01Z".
    const sys_seconds moment{seconds(unix_time)};
    const year_month_day date{floor<days>(moment)};
    const hh_mm_ss time{moment - floor<days>(moment)};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", int(date.year()), unsigned(date.month()),
                       unsigned(date.day()), time.hours().count(), time.minutes().count(), time.seconds().count());
}

} // namespace helmwise
