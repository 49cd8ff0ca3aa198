#include "telemetry/outbox.h"

#include "base/digest.h"
#include "ipc/tasks.h"
#include "kit/outbox.h"
#include "kit/server.h"
#include "telemetry/folder.h"
#include "telemetry/installer_report.h"
#include "telemetry/peer.h"
#include "telemetry/recording.h"
#include "telemetry/upload.h"

namespace helmwise::test {
namespace {

struct Outbox : Profile {
    const Path folder = telemetry_folder();
    const Path file = folder / "outbox.json";

    static TelemetryEvent event(std::string id, std::int64_t age = 0) { return {std::move(id), unix_seconds() - age}; }
    void put_events(const std::vector<TelemetryEvent>& events) { put_file(file, to_json(events).compact()); }

    void fill(int count) {
        std::vector<TelemetryEvent> events;
        for (int id = 0; id < count; ++id)
            events.push_back(event(std::to_string(id)));
        put_events(events);
    }

    std::vector<std::string> ids() {
        std::vector<std::string> found;
        std::ranges::transform(must(read_outbox_events(folder)), std::back_inserter(found), &TelemetryEvent::id);
        return found;
    }
};

TEST_F(Outbox, KeepsTheLastTwoHundredOfThirtyDays) {
    put_events({event("old", 2'592'001), event("recent", 2'591'900), event("future", -100)});
    EXPECT_THAT(ids(), ElementsAre("recent", "future"));
    EXPECT_EQ(queued_events().size(), 3);

    fill(200);
    must(append_outbox_event(folder, event("new")));
    EXPECT_EQ(queued_events().size(), 200);
    EXPECT_EQ(ids().front(), "1");
    EXPECT_EQ(ids().back(), "new");
}

TEST_F(Outbox, OutlivesTheLossOrDamageOfItsFile) {
    put_file(folder / "outbox.bak", to_json(std::vector{event("a")}).compact());
    must(append_outbox_event(folder, event("b")));
    must(append_outbox_event(folder, event("lost")));
    must(platform::remove_file(folder / "outbox.bak"));
    put_file(file, "[{");
    must(append_outbox_event(folder, event("c")));
    EXPECT_THAT(ids(), ElementsAre("a", "b", "c"));
    // Nobody is told of the older copy, so nothing is left to tell it.
    EXPECT_THAT(names_in(folder), Not(testing::Contains(EndsWith(".zarv-restored"))));

    put_file(file, "[{");
    put_file(folder / "outbox.json.bak", "{}");
    EXPECT_THAT(ids(), IsEmpty());
    must(append_outbox_event(folder, event("d")));
    EXPECT_THAT(ids(), ElementsAre("d"));
    EXPECT_THAT(names_in(folder), testing::Contains(StartsWith("outbox.json.zarv-broken-")));
}

TEST_F(Outbox, ProcessesThatAppendAtOnceLoseNoEvent) {
    std::vector<platform::Child> peers;
    {
        const auto starting_gate = must(open_lock_file(folder / "outbox.lock"));
        for (int count = 0; count < 4; ++count)
            peers.push_back(start_peer("append"));
        EXPECT_EQ(must(peers.back().wait_for(300ms)), std::nullopt);
        EXPECT_THAT(queued_events(), IsEmpty());
    }
    for (auto& peer : peers)
        EXPECT_EQ(must(peer.wait_for(120s)), 0);
    const auto queued = ids();
    EXPECT_EQ(std::set(queued.begin(), queued.end()).size(), 80);
}

TEST_F(Outbox, TheDeviceKeepsItsIdentityUntilItsSeedIsDamaged) {
    const auto first = must(device_id(folder));
    EXPECT_EQ(must(device_id(folder)), first);
    put_file(folder / "device-seed", " " + std::string(32, 'x') + "\r\n");
    EXPECT_EQ(must(device_id(folder)), sha256_hex(std::string(32, 'x')));
    put_file(folder / "device-seed", std::string(31, 'x'));
    const auto renewed = must(device_id(folder));
    EXPECT_NE(renewed, first);
    EXPECT_EQ(renewed, sha256_hex(content_of(folder / "device-seed")));
    EXPECT_THAT(names_in(folder), ElementsAre("device-seed", "device-seed.lock"));
}

struct Upload : Outbox {
    Server server;
    const std::string post = "POST collector.example/events";

    Upload() { set_variable("TEST_TELEMETRY_COLLECTOR_ENDPOINT", "https://collector.example/events"); }

    static Reply accept_all(const Request& request) {
        const auto batch = must(Json::parse(request.body));
        Json::Array accepted;
        for (const auto& sent : *batch["events"].array())
            accepted.insert(accepted.begin(), sent["id"]);
        return {.body = Json(Json::Object{{"acceptedIds", accepted}}).compact()};
    }
};

TEST_F(Upload, WithoutACollectorNothingIsSent) {
    set_variable("TEST_TELEMETRY_COLLECTOR_ENDPOINT", std::nullopt);
    record_telemetry_event(event("a"));
    ASSERT_TRUE(wait_for_tasks(30s));
    EXPECT_THAT(ids(), ElementsAre("a"));
}

TEST_F(Upload, ARecordedEventSendsTheQueueInBatches) {
    fill(119);
    for (int batch = 0; batch < 3; ++batch)
        server.expect_with(post, accept_all);
    record_telemetry_event(event("last"));
    ASSERT_TRUE(wait_for_tasks(30s));
    EXPECT_THAT(ids(), IsEmpty());

    const auto request = server.requests().at(2);
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_THAT(request.body,
                StartsWith(fmt::format(R"({{"deviceId":"{}","events":[{{"app)", must(device_id(folder)))));
    EXPECT_EQ(must(Json::parse(request.body))["events"].array()->size(), 20);
}

TEST_F(Upload, OnlyAnExactReceiptRemovesEventsAndOnlyThoseSent) {
    fill(2);
    const std::pair<Reply, std::string> cases[] = {
        {{.status = 500}, "telemetry HTTP 500"},
        {{.status = 204}, "telemetry receipt not confirmed"},
        {{.body = R"({"acceptedIds":"0"})"}, "telemetry receipt not confirmed"},
        {{.body = R"({"acceptedIds":["0","0"]})"}, "telemetry receipt does not match sent events"},
        {{.body = R"({"acceptedIds":["0","1","2"]})"}, "telemetry receipt does not match sent events"},
    };
    for (const auto& [reply, message] : cases) {
        server.expect(post, reply);
        EXPECT_EQ(error_of(upload_outbox_batch(folder, 30s)), message);
        EXPECT_THAT(ids(), ElementsAre("0", "1"));
    }
    server.expect_with(post, [&](const Request& request) {
        must(append_outbox_event(folder, event("meanwhile")));
        return accept_all(request);
    });
    must(upload_outbox_batch(folder, 30s));
    EXPECT_THAT(ids(), ElementsAre("meanwhile"));
}

TEST_F(Upload, WhatDoesNotFitIsHeldBack) {
    auto large = event("large");
    large.stage = std::string(131'072, 'x');
    put_events({event("small"), large});
    server.expect_with(post, accept_all);
    must(upload_outbox_batch(folder, 30s));
    EXPECT_EQ(error_of(upload_outbox_batch(folder, 30s)), "telemetry event exceeds batch byte limit");
    EXPECT_THAT(ids(), ElementsAre("large"));
}

TEST_F(Upload, AFlushYieldsToAnotherAndGivesUpAfterItsAttempts) {
    {
        const auto other_flush = must(open_lock_file(folder / "flush.lock"));
        must(report_installer_event("started", {}, {}));
        flush_outbox();
    }
    for (int attempt = 0; attempt < 1 + 4; ++attempt)
        server.expect(post, {.status = 503});
    must(report_installer_event("succeeded", {}, {}));
    EXPECT_EQ(server.requests().size(), 1);

    const Stopwatch watch;
    drain_outbox(folder, {.first_pause = 10ms});
    EXPECT_GE(watch.elapsed(), 140ms);
    EXPECT_EQ(ids().size(), 2);
}

} // namespace
} // namespace helmwise::test
