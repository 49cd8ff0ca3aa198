#pragma once

#include "codex_localization/progress.h"
#include "codex_localization/status.h"

namespace helmwise {

/// "install" puts Codex into Chinese and "restore" back into English; either fetches the tool if that is missing,
/// except a restore that has only copies to take away.
/// An install that does not take is undone. A restore that does not take is no failure: its status says so.
/// A call during another is refused.
Result<LocalizationStatus> apply_codex_localization(const std::string& action, const LocalizationChannel& progress);

} // namespace helmwise
