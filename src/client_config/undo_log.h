#pragma once

#include "base/result.h"

#include <functional>
#include <vector>

namespace helmwise {

/// The steps of an operation that must happen whole or not at all.
class UndoLog {
public:
    /// Says how to undo the step that has just succeeded.
    void add(std::function<Result<>()> undo) { steps_.push_back(std::move(undo)); }

    /// Passes a success on. After a failure it undoes every step, last first, and the cause fills the placeholder
    /// of `undone`; if something could not be undone, the message says that instead.
    template <class T>
    Result<T> check(Result<T> result, fmt::format_string<const std::string&> undone = "{}") {
        if (result)
            return result;
        return std::unexpected(undo_all(result.error(), undone));
    }

private:
    std::string undo_all(const std::string& cause, fmt::format_string<const std::string&> undone);

    std::vector<std::function<Result<>()>> steps_;
};

} // namespace helmwise
