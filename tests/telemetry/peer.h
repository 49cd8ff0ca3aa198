#pragma once

#include "kit/profile.h"

namespace helmwise::test {

/// Another process of the program, which plays that part of peer/main.cpp.
inline platform::Child start_peer(std::string part) {
    const auto program = test_programs_folder() / (on_windows ? "telemetry_peer.exe" : "telemetry_peer");
    return must(platform::Child::start({program, {std::move(part)}}));
}

} // namespace helmwise::test
