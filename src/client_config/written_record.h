#pragma once

#include "base/client_kind.h"
#include "base/json.h"
#include "base/record.h"
#include "storage/json_store.h"

// What the program wrote into a client's file, kept beside the saved connection. It, and no mark in the file that the
// user can edit or copy, tells our values from theirs. For each value it holds a SHA-256 digest of the value with its
// name and a random salt of this record's own, never the value: so it holds no key, and a digest cannot be looked up
// in a table made for another install.
namespace helmwise {

struct WrittenRecord {
    /// 64 hexadecimal digits, drawn when the record is first made, and kept while it lasts.
    std::string salt;
    /// Of each value that we wrote, with its name.
    std::vector<std::string> written;
    /// Of each value of the user's that we moved out of our way, with the name that it had.
    std::vector<std::string> set_aside;

    /// An empty record to follow `before`: with its salt, or where there is none, a new one.
    static Result<WrittenRecord> following(const std::optional<WrittenRecord>& before);

    std::string digest(std::string_view name, const Json& value) const;
    bool wrote(std::string_view name, const Json& value) const;
    bool has_set_aside(std::string_view name, const Json& value) const;
    void add_written(std::string_view name, const Json& value) { written.push_back(digest(name, value)); }
    void add_set_aside(std::string_view name, const Json& value) { set_aside.push_back(digest(name, value)); }
    bool operator==(const WrittenRecord&) const = default;

    void describe(Fields& fields) {
        fields.defaulted("salt", salt);
        fields.required("written", written);
        fields.required("setAside", set_aside);
    }
};

/// A record to be replaced with the file that it describes.
struct RecordChange {
    std::optional<WrittenRecord> before;
    /// Empty, not absent, when nothing of ours is left: an absent record lets the file's marks serve.
    std::optional<WrittenRecord> after;
};

/// Nothing where we have not written since earlier releases, or the record is lost or has no salt.
/// Its copy taken is refused once, in the first read for the user.
Result<std::optional<WrittenRecord>> load_written_record(ClientKind client, Reader reader = Reader::user);

/// Until the file is written, the record knows both what was there and what is to come, so that a write cut short
/// at any point still tells all of ours. `finish_record_change` then leaves only what is to come.
Result<> begin_record_change(ClientKind client, const RecordChange& change);
Result<> finish_record_change(ClientKind client, const RecordChange& change);

} // namespace helmwise
