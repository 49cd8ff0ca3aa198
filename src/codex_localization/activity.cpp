#include "codex_localization/activity.h"

#include "base/text.h"
#include "codex_install/managed_metadata.h"
#include "codex_install/manifest.h"
#include "codex_localization/journal.h"
#include "codex_localization/markers.h"
#include "codex_localization/paths.h"
#include "platform/files.h"
#include "storage/file_digest.h"

namespace helmwise {
namespace {

bool is_same_digest(const std::optional<std::string>& recorded, std::string_view digest) {
    return recorded && equals_ignore_ascii_case(*recorded, digest);
}

/// Whether a completed run took the managed launcher from how it was installed to how it is now.
Result<bool> is_managed_codex_patched() {
    const auto journal = TRY(read_localization_journal());
    if (journal.source_kind != id_of(ActiveInstallKind::portable) || !journal.committed || !journal.source_path ||
        !journal.source_entry)
        return false;

    const auto root = TRY(managed_codex_root());
    const auto marker = TRY(parse_json<ManagedMarker>(TRY(platform::read_file(root / managed_metadata_name))));
    const auto entry = RelativePath::parse(marker.entry);
    return marker.schema == 1 && marker.identity == codex_package_identity && marker.install_complete &&
           recorded_install_kind(active_kind_path(root)) == ActiveInstallKind::portable &&
           journal.codex_version == marker.version && is_same_digest(journal.original_sha256, marker.entry_sha256) &&
           entry && paths_equal(*journal.source_entry, to_text(entry->below(root))) &&
           is_same_digest(journal.source_sha256, TRY(file_sha256_hex(entry->below(root))));
}

} // namespace

bool codex_localization_active(const std::optional<std::string>& expected_codex_path) {
    return in_place_localization_current() || is_managed_codex_patched().value_or(false) ||
           localized_copy_state(expected_codex_path) == LocalizedState::current ||
           registered_localization_state() == LocalizedState::current;
}

std::optional<Path> localized_codex_copy_executable() {
    if (registered_localization_state() != LocalizedState::none || in_place_localization_current() ||
        localized_copy_state() != LocalizedState::current)
        return std::nullopt;
    return noted_copy_executable();
}

} // namespace helmwise
