#pragma once

#include "kit/profile.h"

// The telemetry of the current test's profile, as it lies on disk.
namespace helmwise::test {

Path telemetry_folder();

/// Oldest first.
std::vector<Json> queued_events();
/// "operation outcome" for each of them, followed by its error code and its install method where it has those:
/// `EXPECT_THAT(queued_outcomes(), ElementsAre("codex.install started", "codex.install failed timeout"));`
std::vector<std::string> queued_outcomes();

} // namespace helmwise::test
