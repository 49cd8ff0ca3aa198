/*
 * Locates the telemetry folder, decides when a record is too old, and keeps the seed behind the
 * device id. Callers of device_id get a digest of the seed, not the seed itself.
 */
#include "telemetry/folder.h"

#include "base/digest.h"
#include "base/text.h"
#include "base/time.h"
#include "platform/environment.h"
#include "telemetry/event.h"

namespace helmwise {
namespace {

constexpr std::uint64_t max_age_seconds = 30 * 24 * 60 * 60;
constexpr std::size_t shortest_seed = 32;

} // namespace

Result<Path> telemetry_dir() {
    const auto local_app_data = platform::environment_path("LOCALAPPDATA");
    if (!local_app_data)
        return fail("client telemetry storage unavailable");
    return *local_app_data / "ZARV" / "Ai-Helmwise" / "telemetry";
}

bool is_expired(std::uint64_t unix_time) {
    const auto now = unix_seconds();
    // The first test guards the unsigned subtraction: a time ahead of the clock would wrap round
    // to a huge age. Such a time counts as not expired.
    return now > unix_time && now - unix_time > max_age_seconds;
}

IoResult<std::string> device_id(const Path& folder) {
    const auto lock = TRY(open_lock_file(folder / "device-seed.lock"));
    const auto file = folder / "device-seed";
    // A missing or unreadable file reads as empty, fails the length test and leads to a new seed.
    const auto stored = platform::read_file(file).value_or("");
    if (is_valid_utf8(stored) && trim(stored).size() >= shortest_seed)
        return sha256_hex(trim(stored));

    const auto seed = sha256_hex(new_event_id());
    // Written aside and then renamed, so a run that stops midway leaves no half-written seed under
    // the final name.
    const auto temporary = folder / "device-seed.tmp";
    TRY(platform::write_file(temporary, seed));
    TRY(platform::rename_path(temporary, file));
    return sha256_hex(seed);
}

} // namespace helmwise
