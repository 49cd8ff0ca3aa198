#include "storage/json_store.h"

#include "base/text.h"
#include "platform/files.h"

namespace helmwise {
namespace {

IoResult<std::string> read_backup(const Path& path) {
    const auto lock = lock_path(backup_path_for(path));
    return platform::read_file(backup_path_for(path));
}

/// Lies beside a store whose older copy has taken its place, naming where the damaged file was kept, until a read
/// whose answer the user sees has said so.
Path restore_note_path(const Path& path) {
    return to_path(to_text(path) + ".zarv-restored");
}

} // namespace

IoResult<StoreOutcome> load_store_text(const Path& path, const std::function<bool(std::string_view)>& accept) {
    using enum StoreOutcome::State;
    const auto lock = lock_path(path);

    const auto content = TRY(read_file_if_present(path));
    if (!content)
        return StoreOutcome{missing};
    if (accept(without_bom(*content))) {
        if (const auto note = read_file_if_present(restore_note_path(path)).value_or(std::nullopt))
            return StoreOutcome{restored, to_path(*note)};
        return StoreOutcome{loaded};
    }

    if (const auto copy = read_backup(path); copy && accept(without_bom(*copy))) {
        // The damaged file may hold what was saved since the copy, such as a token that has rotated: it is kept first.
        // Where it cannot be, or the copy cannot take its place, it stays as it is, this read takes the copy, and the
        // next load tries again, without a second copy of the same damage.
        const auto aside = sibling_temp_path(path.parent_path(), path, "broken");
        if (!write_file_atomic(aside, *content))
            return StoreOutcome{from_copy};
        if (!replace_file_atomically(path, *copy)) {
            std::ignore = platform::remove_file(aside);
            return StoreOutcome{from_copy};
        }
        std::ignore = write_file_atomic(restore_note_path(path), to_text(aside));
        return StoreOutcome{restored, aside};
    }
    return StoreOutcome{quarantined, quarantine_corrupt_file(path)};
}

std::optional<Path> take_restore_note(const Path& path) {
    const auto lock = lock_path(path);
    const auto note = read_file_if_present(restore_note_path(path)).value_or(std::nullopt);
    if (note)
        std::ignore = platform::remove_file(restore_note_path(path));
    return note ? std::optional(to_path(*note)) : std::nullopt;
}

bool says_restore(const Path& path, const StoreOutcome& outcome, Reader reader) {
    if (outcome.state != StoreOutcome::State::restored || reader == Reader::background)
        return false;
    std::ignore = take_restore_note(path);
    return true;
}

IoResult<> remove_json_store(const Path& path) {
    const auto lock = lock_path(path);
    const auto backup_lock = lock_path(backup_path_for(path));
    IoResult<> outcome;
    std::ignore = platform::remove_file(restore_note_path(path));
    for (const auto& file : {backup_path_for(path), path})
        if (auto removed = platform::remove_file(file); !removed && !removed.error().is_not_found())
            outcome = std::move(removed);
    return outcome;
}

IoResult<> write_json_value_keep_bom(const Path& path, const Json& value) {
    const bool had_bom = TRY(read_file_if_present(path)).value_or("").starts_with(utf8_bom);
    return write_file_atomic(path, std::string(had_bom ? utf8_bom : "") + value.sorted().pretty());
}

} // namespace helmwise
