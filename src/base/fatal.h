#pragma once

#include "base/result.h"

#include <string>
#include <type_traits>

namespace helmwise {

/// Called on the failing thread for every fatal error.
using FatalErrorHook = void (*)() noexcept;

/// Returns the hook it replaces (null at first), which the new one should call after its own work.
FatalErrorHook set_fatal_error_hook(FatalErrorHook hook);
void run_fatal_error_hook() noexcept;

/// For a `catch (...)` block: runs the hook and describes the exception.
std::string report_escaped_exception();

/// The boundary of a task. An exception that escapes `work` is a fatal error of that task alone:
/// it is reported, and its description fills the placeholder of `sentence`.
template <class Work>
std::invoke_result_t<Work> run_guarded(fmt::format_string<std::string> sentence, Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (...) {
        return fail(sentence, report_escaped_exception());
    }
}

} // namespace helmwise
