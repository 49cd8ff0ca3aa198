#include "platform/single_instance.h"

#include "base/text.h"
#include "platform/linux/posix.h"
#include "platform/process.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>

namespace helmwise::platform {
namespace {

Path lock_file(std::string_view name, const Path& folder) {
    return folder / fmt::format("{}.lock", name);
}

} // namespace

IoResult<std::optional<InstanceGuard>> InstanceGuard::take(std::string_view name, const Path& folder) {
    // Until the window answers the signal, it must not end the process.
    struct sigaction quiet{};
    quiet.sa_handler = [](int) {};
    sigaction(present_window_signal, &quiet, nullptr);

    TRY(create_folders(folder));
    Handle file(::open(lock_file(name, folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file)
        return os_failure();
    if (flock(descriptor(file), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return std::nullopt;
        return os_failure();
    }
    TRY(check(ftruncate(descriptor(file), 0)));
    return InstanceGuard(std::move(file));
}

IoResult<> InstanceGuard::announce_window() {
    const auto id = std::to_string(current_process_id());
    TRY(check(ftruncate(descriptor(handle_), 0)));
    return check(pwrite(descriptor(handle_), id.data(), id.size(), 0));
}

bool present_window_of_holder(std::string_view name, const Path& folder) {
    const auto holder = parse_integer<pid_t>(read_file(lock_file(name, folder)).value_or(""));
    // A holder that has just taken over may not yet have cleared what the last one wrote.
    if (!holder || process_image_path(*holder) != process_image_path(current_process_id()))
        return false;
    return kill(*holder, present_window_signal) == 0;
}

} // namespace helmwise::platform
