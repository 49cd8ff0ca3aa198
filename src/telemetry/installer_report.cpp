/*
 * Checks the installer's result, queues it as one event and then tries once to send the queue. The
 * check comes before the folder is looked up, so a refused result leaves nothing on disk.
 */
#include "telemetry/installer_report.h"

#include "base/text.h"
#include "telemetry/folder.h"
#include "telemetry/outbox.h"
#include "telemetry/upload.h"

namespace helmwise {
namespace {

bool is_installer_session_id(std::string_view text) {
    // 64 is also where sanitize_event cuts a session id, so an accepted id is stored at full
    // length.
    return !text.empty() && text.size() <= 64 && is_alphanumeric_or(text, "-.:_");
}

} // namespace

bool is_valid_installer_result(std::string_view outcome, const std::optional<std::string>& session_id,
                               const std::optional<std::string>& error_code) {
    // A missing session id or error code is fine, but an empty one is refused.
    return is_event_outcome(outcome) && (!session_id || is_installer_session_id(*session_id)) &&
           (!error_code || is_one_of(*error_code, {"installation_failed", "installation_cancelled"}));
}

Result<> report_installer_event(std::string_view outcome, std::optional<std::string> session_id,
                                std::optional<std::string> error_code) {
    if (!is_valid_installer_result(outcome, session_id, error_code))
        return fail("Invalid installer result");
    const auto folder = TRY(telemetry_dir());

    auto event = new_telemetry_event("setup", outcome, error_code);
    event.operation = "setup.install";
    event.source = resolve_event_source("installer");
    // Without an id from the installer, the event carries that of this process.
    event.session_id = std::move(session_id).value_or(process_session_id());
    TRY(append_outbox_event(folder, std::move(event)));

    // Nothing after the append can turn the result into a failure.
    drain_outbox(folder, {.attempts = 1, .first_pause = 0s, .request = 3s});
    return {};
}

} // namespace helmwise
