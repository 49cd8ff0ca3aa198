/*
 * Keeps the queue of events in one JSON file. Each operation opens a LockedOutbox, reads the whole
 * list and, if it changes anything, writes the whole list back before the locks go. No other
 * append can therefore fall between the read and the write and be lost.
 */
#include "telemetry/outbox.h"

#include "base/cleanup.h"
#include "storage/json_store.h"
#include "telemetry/folder.h"
#include "telemetry/redaction.h"

namespace helmwise {
namespace {

using Events = std::vector<TelemetryEvent>;

constexpr std::size_t max_events = 200;

// A type of its own, so that immortal gives the outbox a mutex shared with nothing else.
struct OutboxMutex : std::mutex {};

/// The outbox, locked for as long as this lives.
class LockedOutbox {
public:
    static IoResult<LockedOutbox> open(const Path& folder) {
        // The mutex is taken first, so the threads of this process wait here and one at a time
        // goes on to the file lock.
        std::unique_lock<std::mutex> against_threads(immortal<OutboxMutex>());
        auto against_processes = TRY(open_lock_file(folder / "outbox.lock"));
        return LockedOutbox(folder / "outbox.json", std::move(against_threads), std::move(against_processes));
    }

    IoResult<Events> read() const {
        auto load = TRY(load_json_store<Events>(path_));
        // Events taken from an older copy are nothing to tell the user of.
        if (load.state == StoreOutcome::State::restored)
            std::ignore = take_restore_note(path_);
        if (load.record)
            return std::move(*load.record);
        // With no record loaded, the backup and then outbox.bak are tried, and the first that
        // parses wins. A missing file counts as empty text, which does not parse, so the loop goes
        // on; a failed read ends the whole call with its error.
        for (const auto& backup : {backup_path_for(path_), Path(path_).replace_extension("bak")})
            if (auto events = parse_json<Events>(TRY(read_file_if_present(backup)).value_or("")))
                return std::move(*events);
        return Events{};
    }

    IoResult<> write(const Events& events) const { return write_file_with_backup(path_, to_json(events).compact()); }

private:
    LockedOutbox(Path path, std::unique_lock<std::mutex> against_threads, platform::File against_processes)
        : path_(std::move(path)), against_threads_(std::move(against_threads)),
          against_processes_(std::move(against_processes)) {}

    // Members are destroyed in reverse order: the lock file is closed before the mutex lets the
    // next thread in.
    Path path_;
    std::unique_lock<std::mutex> against_threads_;
    platform::File against_processes_;
};

Events prune_outbox(Events events) {
    // Expired events go first, so they take up none of the 200 places.
    std::erase_if(events, [](const TelemetryEvent& event) { return is_expired(event.occurred_at); });
    // Appending puts new events at the back, so the cut falls on the front: of 205 events the
    // first 5 go.
    if (events.size() > max_events)
        events.erase(events.begin(), events.end() - max_events);
    return events;
}

} // namespace

IoResult<> append_outbox_event(const Path& folder, TelemetryEvent event) {
    const auto outbox = TRY(LockedOutbox::open(folder));
    auto events = TRY(outbox.read());
    events.push_back(sanitize_event(std::move(event)));
    return outbox.write(prune_outbox(std::move(events)));
}

IoResult<Events> read_outbox_events(const Path& folder) {
    const auto outbox = TRY(LockedOutbox::open(folder));
    // Prunes only what is returned; the file keeps the rest until a later write.
    return prune_outbox(TRY(outbox.read()));
}

IoResult<> remove_outbox_events(const Path& folder, const std::vector<std::string>& ids) {
    const auto outbox = TRY(LockedOutbox::open(folder));
    auto events = TRY(outbox.read());
    // Matches by id, not by position, because the lock was free since the caller read the events
    // and others may have been appended or pruned. Ids that are no longer there are ignored.
    std::erase_if(events, [&](const TelemetryEvent& event) { return std::ranges::count(ids, event.id) > 0; });
    return outbox.write(events);
}

} // namespace helmwise
