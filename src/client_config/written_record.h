#pragma once

#include "base/client_kind.h"
#include "base/json.h"
#include "base/record.h"

// What the program wrote into a client's file, kept beside the saved connection. It, and no mark in the file that the
// user can edit or copy, tells our values from theirs. It holds digests, never a value, so it holds no key.
namespace helmwise {

struct WrittenRecord {
    /// Of each value that we wrote, with its name.
    std::vector<std::string> written;
    /// Of each value of the user's that we moved out of our way, with the name that it had.
    std::vector<std::string> set_aside;

    bool wrote(std::string_view name, const Json& value) const;
    bool has_set_aside(std::string_view name, const Json& value) const;
    bool operator==(const WrittenRecord&) const = default;

    void describe(Fields& fields) {
        fields.required("written", written);
        fields.required("setAside", set_aside);
    }
};

std::string written_digest(std::string_view name, const Json& value);

/// A record to be replaced with the file that it describes.
struct RecordChange {
    std::optional<WrittenRecord> before;
    /// Empty, not absent, when nothing of ours is left: an absent record lets the file's marks serve.
    std::optional<WrittenRecord> after;
};

/// Nothing where we have not written since earlier releases, or the record is lost.
Result<std::optional<WrittenRecord>> load_written_record(ClientKind client);

/// Until the file is written, the record knows both what was there and what is to come, so that a write cut short
/// at any point still tells all of ours. `finish_record_change` then leaves only what is to come.
Result<> begin_record_change(ClientKind client, const RecordChange& change);
Result<> finish_record_change(ClientKind client, const RecordChange& change);

} // namespace helmwise
