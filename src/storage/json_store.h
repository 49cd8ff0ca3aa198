#pragma once

#include "base/record.h"
#include "storage/atomic_file.h"

#include <functional>
#include <optional>

// A store is a small JSON file of our own that holds one record and has a ".bak" copy.
namespace helmwise {

struct StoreOutcome {
    /// A store is "restored" from the load that put its copy in its place until a read for the user has said so;
    /// "from_copy" where the copy was read but could not take the damaged file's place.
    enum class State { loaded, missing, restored, from_copy, quarantined };

    State state;
    /// Where the unreadable file of a restored or quarantined store now lies.
    std::optional<Path> kept_at;
};

template <class T>
struct StoreLoad : StoreOutcome {
    /// Present when loaded or restored.
    std::optional<T> record;
};

/// The part of `load_json_store` that is the same for every record. `accept` is offered the file, then its copy.
IoResult<StoreOutcome> load_store_text(const Path& path, const std::function<bool(std::string_view)>& accept);

/// A file that does not parse is kept aside, and restored from its copy where that parses. Only a failed read is an
/// error.
template <class T>
IoResult<StoreLoad<T>> load_json_store(const Path& path) {
    std::optional<T> record;
    const auto accept = [&](std::string_view text) {
        if (auto parsed = parse_json<T>(text))
            record = std::move(*parsed);
        return record.has_value();
    };
    auto outcome = TRY(load_store_text(path, accept));
    return StoreLoad<T>{std::move(outcome), std::move(record)};
}

template <class T>
IoResult<> save_json_store(const Path& path, const T& record) {
    return write_file_with_backup(path, to_json(record).pretty());
}

/// Saves a store from which something was deleted. Its copy, from which that could come back, gets the same content.
template <class T>
IoResult<> overwrite_json_store(const Path& path, const T& record) {
    const auto content = to_json(record).pretty();
    TRY(write_file_atomic(backup_path_for(path), content));
    return write_file_atomic(path, content);
}

/// Who sees the answer of a read: a read in the background leaves it to the next read for the user to say that an
/// older copy was taken.
enum class Reader { user, background };

/// Where the damaged file of a store whose copy took its place was kept, if that is not said yet. It is from now on.
std::optional<Path> take_restore_note(const Path& path);
/// Whether this read is the one to say that the store's older copy took its place. Once it is, no later one is.
bool says_restore(const Path& path, const StoreOutcome& outcome, Reader reader);

/// Removes a store together with its copy, from which it could otherwise come back.
IoResult<> remove_json_store(const Path& path);

/// Writes another program's JSON file: keys sorted, no ".bak", and a byte-order mark if the old file had one.
IoResult<> write_json_value_keep_bom(const Path& path, const Json& value);

} // namespace helmwise
