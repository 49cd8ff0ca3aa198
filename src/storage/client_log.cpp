#include "storage/client_log.h"

#include "base/time.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "storage/user_folders.h"

namespace helmwise {
namespace {

using platform::File;

bool is_too_large(const Path& log) {
    const auto info = platform::file_info(log);
    return info && info->size > 1024 * 1024;
}

/// Whoever gets the lock looks again, so that a log which another appender has just begun is not rotated too.
/// The lock has a file of its own because on Windows a lock on the log would make other appends fail.
IoResult<> rotate_if_too_large(const Path& log) {
    if (!is_too_large(log))
        return {};
    auto lock = TRY(File::open(log.parent_path().parent_path() / "logs.lock", File::Mode::lock));
    TRY(lock.lock());
    return is_too_large(log) ? platform::rename_path(log, Path(log) += ".1") : IoResult<>();
}

IoResult<> append_line(const Path& log, std::string_view message) {
    TRY(platform::create_folders(log.parent_path()));
    std::ignore = rotate_if_too_large(log);
    return TRY(File::open(log, File::Mode::append)).write(fmt::format("{} {}\n", format_utc(unix_seconds()), message));
}

} // namespace

void append_client_log(std::string_view message) {
    if (const auto local_app_data = platform::environment_text("LOCALAPPDATA"))
        std::ignore = append_line(to_path(*local_app_data) / own_folder_name / "logs" / "client.log", message);
}

} // namespace helmwise
