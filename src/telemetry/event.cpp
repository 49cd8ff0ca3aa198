/*
 * Builds the events that the rest of telemetry queues and lists their fields for JSON.
 * new_telemetry_event fills what events have in common: a fresh id, the time, the session id and
 * the source. Callers then set or overwrite what is special to their event. The session id comes
 * from the same generator as event ids but is drawn once per process, so the events of one run can
 * be grouped.
 */
#include "telemetry/event.h"

#include "base/cleanup.h"
#include "base/digest.h"
#include "base/text.h"
#include "codex_install/discovery.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/random.h"
#include "telemetry/redaction.h"

#include <atomic>

namespace helmwise {

void TelemetryEvent::describe(Fields& fields) {
    fields.required("id", id);
    fields.required("occurredAt", occurred_at);
    fields.required("appVersion", app_version);
    fields.optional("codexVersion", codex_version);
    fields.required("stage", stage);
    fields.required("outcome", outcome);
    fields.optional("errorCode", error_code);
    fields.optional("installMethod", install_method);
    fields.optional("osArch", os_arch);
    fields.optional("elapsedMs", elapsed_ms);
    fields.optional("pathKind", path_kind);
    fields.optional("operation", operation, left_out);
    fields.optional("errorMessage", error_message, left_out);
    fields.optional("sessionId", session_id, left_out);
    fields.optional("source", source, left_out);
    fields.optional("fatal", fatal, left_out);
    fields.optional("diagnostic", diagnostic, left_out);
}

bool is_event_outcome(std::string_view word) {
    return is_one_of(word, {"started", "succeeded", "failed"});
}

std::string new_event_id() {
    static std::atomic<std::uint64_t> counter = 0;
    // Should the random source fail, the other three still tell ids apart.
    const auto random = platform::random_bytes(16).value_or("");
    // The counter separates two ids made in this process within one reading of the clock; the
    // process id separates processes that read the same time.
    const auto seed = fmt::format("{}-{}-{}-{}", random, unix_nanoseconds(), platform::current_process_id(), counter++);
    // Half of the digest's 64 hexadecimal digits, which is 128 bits.
    return sha256_hex(seed).substr(0, 32);
}

const std::string& process_session_id() {
    // immortal finds its object by type alone, so a type of its own keeps this id apart from other
    // strings held that way.
    struct Session {
        std::string id = new_event_id();
    };
    return immortal<Session>().id;
}

std::string resolve_event_source(std::string_view usual) {
    // Both variables must match: a GitHub Actions job on a self-hosted runner keeps the usual
    // source.
    const bool hosted = platform::environment_text("GITHUB_ACTIONS") == "true" &&
                        platform::environment_text("RUNNER_ENVIRONMENT") == "github-hosted";
    return std::string(hosted ? "probe" : usual);
}

TelemetryEvent new_telemetry_event(std::string_view stage, std::string_view outcome,
                                   const std::optional<std::string>& error_code,
                                   std::optional<std::string> install_method) {
    // For stages other than the two named here, codex_version stays empty and the slow lookup is
    // not run.
    return {
        .id = new_event_id(),
        .occurred_at = unix_seconds(),
        .app_version = std::string(TELEMETRY_APP_VERSION),
        .codex_version = is_one_of(stage, {"install", "localization"}) ? installed_codex_version() : std::nullopt,
        .stage = std::string(stage),
        .outcome = std::string(outcome),
        .error_code = error_code.transform(redact_text),
        .install_method = std::move(install_method),
        .os_arch = "windows-x86_64",
        .session_id = process_session_id(),
        .source = resolve_event_source("client"),
    };
}

} // namespace helmwise
