/*
 * Sends queued telemetry events in batches and deletes them once the collector's receipt matches
 * what was sent. A drain takes a file lock and then repeats single uploads, each of which reads
 * the queue afresh, trims it by count and by body size, posts it and compares the ids. Removal
 * comes last, so a failure at an earlier step leaves the events queued for a later attempt.
 */
#include "telemetry/upload.h"

#include "net/http.h"
#include "settings/settings.h"
#include "telemetry/folder.h"
#include "telemetry/outbox.h"

namespace helmwise {
namespace {

constexpr std::size_t max_batch_events = 50;
constexpr std::size_t max_batch_bytes = 128 * 1024;

struct TelemetryBatch {
    std::string device_id;
    std::vector<TelemetryEvent> events;

    void describe(Fields& fields) {
        fields.required("deviceId", device_id);
        fields.required("events", events);
    }
};

/// Holds events back until the body is small enough.
Result<std::string> fit_into_body(TelemetryBatch& batch) {
    // Drops events from the back, so those at the head of the queue go out first. Fifty events of
    // 4 KiB make about 200 KiB, so the loop serialises again and again until at most 31 are left.
    // The caller's batch shrinks with the body, and its remaining events are the ones checked
    // against the receipt.
    for (; !batch.events.empty(); batch.events.pop_back())
        if (auto body = to_json(batch).sorted().compact(); body.size() <= max_batch_bytes)
            return body;
    return fail("telemetry event exceeds batch byte limit");
}

/// Returns the ids that the receipt lists.
Result<Json::Array> post_batch(const std::string& endpoint, std::string body, Duration limit) {
    const auto client = TRY(HttpClient::create({.total_limit = limit}));
    auto response = TRY(client.send({
        .method = "POST",
        .url = endpoint,
        .headers = {{"content-type", "application/json"}},
        .body = std::move(body),
    }));
    if (!response.is_success())
        return fail("telemetry HTTP {}", response.status());

    const auto receipt = Json::parse(response.read_body().value_or("")).value_or(Json());
    if (const auto* accepted = receipt["acceptedIds"].array())
        return *accepted;
    return fail("telemetry receipt not confirmed");
}

} // namespace

Result<> upload_outbox_batch(const Path& folder, Duration request_limit) {
    const auto endpoint = settings::telemetry_collector_endpoint();
    if (endpoint.empty())
        return {};
    auto events = TRY(read_outbox_events(folder));
    if (events.empty())
        return {};
    events.resize(std::min(events.size(), max_batch_events));

    TelemetryBatch batch{.events = std::move(events)};
    batch.device_id = TRY(device_id(folder));
    auto body = TRY(fit_into_body(batch));
    const auto accepted = TRY(post_batch(endpoint, std::move(body), request_limit));

    std::vector<std::string> sent;
    std::ranges::transform(batch.events, std::back_inserter(sent), &TelemetryEvent::id);
    const auto is_listed_once = [&](const std::string& id) { return std::ranges::count(accepted, Json(id)) == 1; };
    // Order does not matter: for a and b sent, the receipt b, a passes, while a, a fails the count
    // and a, b, c fails on size.
    if (accepted.size() != sent.size() || !std::ranges::all_of(sent, is_listed_once))
        return fail("telemetry receipt does not match sent events");
    TRY(remove_outbox_events(folder, sent));
    return {};
}

void drain_outbox(const Path& folder, const FlushLimits& limits) {
    // The lock belongs to the open file, so it keeps out this process's other flushes too.
    const auto lock = try_lock_file(folder / "flush.lock");
    if (!lock || !*lock)
        return;
    for (int attempt = 0; attempt < limits.attempts; ++attempt) {
        // The shift follows the attempt's index, not the number of failures: with a first pause of
        // 1 s, a failure on the third attempt waits 4 s even if the first two succeeded.
        if (!upload_outbox_batch(folder, limits.request))
            std::this_thread::sleep_for(limits.first_pause * (1 << attempt));
        else if (const auto pending = read_outbox_events(folder); pending && pending->empty())
            return;
    }
}

} // namespace helmwise
