#include "platform/desktop.h"

#include <unistd.h>

namespace helmwise::platform {
namespace {

Result<void, ShellError> start_detached(const ProcessCommand& command) {
    constexpr ShellError file_not_found{2};
    constexpr ShellError access_denied{5};
    if (const auto child = Child::start(command); !child)
        return std::unexpected(child.error().is_not_found() ? file_not_found : access_denied);
    return {};
}

} // namespace

Result<void, ShellError> open_with_default_program(std::string_view address) {
    return start_detached({"xdg-open", {std::string(address)}});
}

Result<void, ShellError> start_elevated(const ProcessCommand& command) {
    return start_detached(command);
}

bool is_user_an_admin() {
    return geteuid() == 0;
}

std::vector<TopLevelWindow> visible_windows() {
    return {};
}

} // namespace helmwise::platform
