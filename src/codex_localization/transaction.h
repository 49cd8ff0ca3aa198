#pragma once

#include "base/path.h"
#include "base/result.h"

#include <optional>

namespace helmwise {

/// The journal around one install run. Left to itself it stays open, which is the truth about a run that failed and
/// could not be undone.
class LocalizationTransaction {
public:
    /// Records the active Codex as it is before the run. A failure leaves the journal alone.
    static Result<LocalizationTransaction> open();

    /// Commits the journal, with the launcher as the run left it.
    Result<> complete() const;
    /// After a run that changed nothing: the earlier journal is still true, and comes back byte for byte.
    Result<> put_back() const;

private:
    LocalizationTransaction();

    Path path_;
    std::optional<std::string> snapshot_;
};

/// After Codex has gone back to English: no journal is true any more.
void discard_localization_journal();

} // namespace helmwise
