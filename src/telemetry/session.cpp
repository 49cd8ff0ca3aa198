/*
 * Finds out at start whether earlier runs ended cleanly. Each run leaves a marker file in the
 * sessions folder and removes it at its end; a marker whose process is gone is reported as an
 * unclean session by a later start. The start also queues the event that a fatal error left
 * behind. Start and end both hold sessions.lock throughout, and the two public functions drop
 * every failure.
 */
#include "telemetry/session.h"

#include "base/text.h"
#include "process/runner.h"
#include "storage/json_store.h"
#include "telemetry/fatal_error.h"
#include "telemetry/folder.h"
#include "telemetry/outbox.h"

#include <ranges>

namespace helmwise {
namespace {

/// Each may cost a child process, while the window waits.
constexpr std::size_t max_examined_markers = 200;

// What a later process needs to report this session: the id and version go into the event, the
// start time decides expiry, and the process id tells whether the session still runs.
struct SessionMarker {
    std::string session_id;
    std::string app_version;
    std::uint64_t started_at = 0;
    ProcessId process_id = 0;

    void describe(Fields& fields) {
        fields.required("sessionId", session_id);
        fields.required("appVersion", app_version);
        fields.required("startedAt", started_at);
        fields.required("processId", process_id);
    }
};

Path session_marker_path(const Path& folder) {
    // Process ids are used again by the system; the session id keeps the names of two such runs
    // apart.
    return folder / "sessions" / fmt::format("{}-{}.json", platform::current_process_id(), process_session_id());
}

/// Every doubt counts as alive, which leaves the marker to a later start.
bool is_process_alive(ProcessId process) {
    const auto id = std::to_string(process);
    const auto run = run_process_with_timeout({"tasklist.exe", {"/FI", "PID eq " + id, "/NH"}}, no_time_limit);
    // The id must equal a whole word of the output, so 123 is not found in 1234. A process that
    // has since been given the same id also counts as alive.
    return !run || run->exit_code != 0 || std::ranges::count(split_at_white_space(run->standard_output), id) > 0;
}

TelemetryEvent lifecycle_event(std::string operation) {
    auto event = new_telemetry_event("app", "succeeded");
    event.operation = std::move(operation);
    return event;
}

TelemetryEvent unclean_session_event(const SessionMarker& marker) {
    auto event = new_telemetry_event("app", "failed", "unclean_session");
    event.operation = "app.unclean_session";
    // The id and version of the ended session replace those of this process. The time stays that
    // of the discovery, since the marker does not tell when the session ended.
    event.session_id = marker.session_id;
    event.app_version = marker.app_version;
    event.error_message =
        "Previous session ended without a clean exit; crash, forced termination or power loss is possible";
    event.fatal = false;
    return event;
}

Result<> queue_fatal_error(const Path& folder) {
    const auto file = folder / panic_event_name;
    if (auto event = parse_json<TelemetryEvent>(platform::read_file(file).value_or(""))) {
        // The file is removed only after the append succeeded; a failure returns first and keeps
        // the event for the next start.
        TRY(append_outbox_event(folder, std::move(*event)));
        std::ignore = platform::remove_file(file);
    }
    return {};
}

Result<> queue_unclean_sessions(const Path& folder) {
    const auto files = TRY(platform::list_folder(folder / "sessions"));
    // The limit counts each listed file, including those skipped below.
    for (const auto& file : files | std::views::take(max_examined_markers)) {
        if (file == session_marker_path(folder) || file.extension() != ".json")
            continue;
        const auto marker = parse_json<SessionMarker>(platform::read_file(file).value_or(""));
        // A marker that cannot be parsed names no process to check, so it stays where it is.
        if (!marker || is_process_alive(marker->process_id))
            continue;
        // An expired marker is removed without an event. For the others a failed append returns
        // before the removal, so the marker is tried again at a later start.
        if (!is_expired(marker->started_at))
            TRY(append_outbox_event(folder, unclean_session_event(*marker)));
        std::ignore = platform::remove_file(file);
    }
    return {};
}

Result<> start_session() {
    const auto folder = TRY(telemetry_dir());
    TRY(platform::create_folders(folder / "sessions"));
    const auto lock = TRY(open_lock_file(folder / "sessions.lock"));
    // Called only so that the seed exists from now on; the id itself is not used here. Taking its
    // lock under sessions.lock keeps the folder's lock order.
    TRY(device_id(folder));
    TRY(queue_fatal_error(folder));
    TRY(queue_unclean_sessions(folder));

    const auto marker = session_marker_path(folder);
    // A second start in the same process finds its own marker and queues no second "app.startup".
    if (platform::path_exists(marker))
        return {};
    TRY(save_json_store(marker, SessionMarker{process_session_id(), std::string(TELEMETRY_APP_VERSION), unix_seconds(),
                                              platform::current_process_id()}));
    TRY(append_outbox_event(folder, lifecycle_event("app.startup")));
    return {};
}

Result<> end_session() {
    const auto folder = TRY(telemetry_dir());
    const auto lock = TRY(open_lock_file(folder / "sessions.lock"));
    // A failed append is ignored so that the marker is still removed. Returning here would make
    // the next start report a clean exit as an unclean one.
    std::ignore = append_outbox_event(folder, lifecycle_event("app.shutdown"));
    TRY(platform::remove_file(session_marker_path(folder)));
    return {};
}

} // namespace

void start_telemetry_session() {
    std::ignore = start_session();
}

void end_telemetry_session() {
    std::ignore = end_session();
}

} // namespace helmwise
