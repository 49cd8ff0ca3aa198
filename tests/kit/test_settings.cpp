#include "platform/environment.h"
#include "settings/settings.h"

// The variable TEST_<NAME> overrides a setting. It is read at each use.
namespace helmwise::settings {

std::string Setting::operator()() const {
    return platform::environment_text(fmt::format("TEST_{}", name)).value_or(std::string(built_in));
}

std::optional<std::string> connect_to() {
    return platform::environment_text("TEST_CONNECT_TO");
}

std::optional<Path> trusted_roots_file() {
    return platform::environment_path("TEST_CA_FILE");
}

} // namespace helmwise::settings
