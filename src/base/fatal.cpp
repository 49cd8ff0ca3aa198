#include "base/fatal.h"

#include <atomic>
#include <exception>

namespace helmwise {
namespace {

std::atomic<FatalErrorHook> fatal_error_hook = nullptr;

} // namespace

FatalErrorHook set_fatal_error_hook(FatalErrorHook hook) {
    return fatal_error_hook.exchange(hook);
}

void run_fatal_error_hook() noexcept {
    if (const auto hook = fatal_error_hook.load())
        hook();
}

std::string report_escaped_exception() {
    run_fatal_error_hook();
    try {
        throw;
    } catch (const std::exception& exception) {
        return fmt::format("任务异常结束（{}）", exception.what());
    } catch (...) {
        return "任务异常结束";
    }
}

} // namespace helmwise
