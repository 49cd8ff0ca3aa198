#include "storage/json_store.h"

#include "base/text.h"
#include "platform/files.h"

namespace helmwise {
namespace {

IoResult<std::string> read_backup(const Path& path) {
    const auto lock = lock_path(backup_path_for(path));
    return platform::read_file(backup_path_for(path));
}

} // namespace

IoResult<StoreOutcome> load_store_text(const Path& path, const std::function<bool(std::string_view)>& accept) {
    using enum StoreOutcome::State;
    const auto lock = lock_path(path);

    const auto content = TRY(read_file_if_present(path));
    if (!content)
        return StoreOutcome{missing};
    if (accept(without_bom(*content)))
        return StoreOutcome{loaded};

    if (const auto copy = read_backup(path); copy && accept(without_bom(*copy))) {
        // The damaged file may hold what was saved since the copy, such as a token that has rotated: it is kept first,
        // and where it cannot be, it stays in place for the next load to restore again.
        const auto aside = sibling_temp_path(path.parent_path(), path, "broken");
        if (!write_file_atomic(aside, *content))
            return StoreOutcome{restored, path};
        std::ignore = replace_file_atomically(path, *copy); // If this fails, the next load restores again.
        return StoreOutcome{restored, aside};
    }
    return StoreOutcome{quarantined, quarantine_corrupt_file(path)};
}

IoResult<> remove_json_store(const Path& path) {
    const auto lock = lock_path(path);
    const auto backup_lock = lock_path(backup_path_for(path));
    IoResult<> outcome;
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
