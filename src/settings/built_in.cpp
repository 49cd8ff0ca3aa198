#include "settings/settings.h"

namespace helmwise::settings {

std::string Setting::operator()() const {
    return std::string(built_in);
}

std::optional<std::string> connect_to() {
    return std::nullopt;
}

std::optional<Path> trusted_roots_file() {
    return std::nullopt;
}

} // namespace helmwise::settings
