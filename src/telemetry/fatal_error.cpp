#include "telemetry/fatal_error.h"

#include "base/cleanup.h"
#include "base/fatal.h"
#include "base/text.h"
#include "base/time.h"
#include "platform/faults.h"
#include "telemetry/folder.h"
#include "telemetry/redaction.h"

#include <atomic>
#include <cstdio>
#include <exception>

namespace helmwise {
namespace {

constexpr int fatal_exit_code = 101;

/// The event of a fatal error, complete but for its time. Writing it allocates nothing and takes no lock.
class PanicReport {
public:
    explicit PanicReport(const Path& folder) : file_(folder / panic_event_name) {
        auto event = new_telemetry_event("runtime", "failed", "native_panic");
        event.occurred_at = 0;
        event.operation = "native.panic";
        event.error_message = "Native runtime panic";
        event.fatal = true;
        const auto text = to_json(sanitize_event(std::move(event))).compact();
        std::tie(before_time_, after_time_) = split_once(text, R"("occurredAt":0)").value();
    }

    void write() const noexcept {
        const fmt::format_int now(unix_seconds());
        file_.write({before_time_, R"("occurredAt":)", {now.data(), now.size()}, after_time_});
    }

private:
    platform::EmergencyFile file_;
    std::string before_time_;
    std::string after_time_;
};

FatalErrorHook previous_hook = nullptr;

/// Made while the process is still sound.
std::optional<PanicReport>& report_for_fault() {
    return immortal<std::optional<PanicReport>>();
}

void record_panic_event() noexcept {
    try {
        if (const auto folder = telemetry_dir())
            PanicReport(*folder).write();
    } catch (...) {
        // Out of memory. The previous hook must run all the same.
    }
    if (previous_hook)
        previous_hook();
}

void record_fault() noexcept {
    // A second failing thread must neither empty the file nor end the process while the first one writes.
    static std::atomic_flag begun, done;
    if (begun.test_and_set())
        wait_until([] { return done.test(); }, 2s, 10ms);
    else if (const auto& report = report_for_fault())
        report->write();
    done.test_and_set();
}

[[noreturn]] void end_after_terminate() noexcept {
    if (std::current_exception())
        std::fprintf(stderr, "%s\n", report_escaped_exception().c_str());
    else
        run_fatal_error_hook();
    record_fault();
    platform::end_process_at_once(fatal_exit_code);
}

} // namespace

void install_fatal_error_hook() {
    auto& report = report_for_fault();
    if (const auto folder = telemetry_dir())
        report.emplace(*folder);
    previous_hook = set_fatal_error_hook(record_panic_event);
    std::set_terminate(end_after_terminate);
    platform::handle_faults(record_fault, fatal_exit_code);
}

} // namespace helmwise
