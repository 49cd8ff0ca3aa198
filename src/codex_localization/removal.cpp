/*
 * Takes localized copies away without the tool and answers what must be known before that: whether
 * copies are all there is, and whether one is running. Removal goes from the records to the files
 * they describe, and stops at the first failure.
 */
#include "codex_localization/removal.h"

#include "base/text.h"
#include "codex_localization/journal.h"
#include "codex_localization/markers.h"
#include "codex_localization/paths.h"
#include "platform/files.h"
#include "platform/process.h"
#include "process/client_processes.h"

namespace helmwise {

bool only_copies_localized() {
    // The note is tested first, so without one the slower marker checks are skipped. An in-place
    // marker that no longer fits the active Codex does not stand in the way.
    return localized_copy_note_exists() && !in_place_localization_current() &&
           registered_localization_state() == LocalizedState::none;
}

std::optional<Path> localized_copies_folder() {
    const auto copies = localization_file("zh-cn-patched");
    return copies && platform::is_folder(*copies) ? copies : std::nullopt;
}

bool localized_copy_running() {
    const auto names = client_process_names(ClientKind::codex);
    return std::ranges::any_of(platform::running_processes(), [&](const platform::RunningProcess& process) {
        const auto is_codex = std::ranges::any_of(
            names, [&](const std::string& name) { return equals_ignore_ascii_case(process.image_name, name); });
        // The path is looked up for processes with a Codex name alone. One whose path is withheld
        // counts as running from a copy, so the doubt falls on the side of not deleting files in
        // use.
        const auto image = is_codex ? platform::process_image_path(process.id) : std::nullopt;
        return is_codex && (!image || path_in_localized_copy(*image));
    });
}

Result<std::vector<Path>> remove_localized_copies() {
    // In this order a failure leaves no copy that counts as current, and none half removed that the note still names.
    const auto journal = localization_journal_path();
    // A missing record is no failure, so a removal that stopped halfway can be called again.
    if (platform::path_exists(journal))
        TRY(explain(platform::remove_file(journal), "删除汉化事务记录 {} 失败：{}", journal));
    if (const auto note = localization_file("zh-cn-patched-active.txt"); note && platform::path_exists(*note))
        TRY(explain(platform::remove_file(*note), "删除汉化副本记录 {} 失败：{}", *note));

    std::vector<Path> removed;
    if (const auto copies = localized_copies_folder()) {
        TRY(explain(platform::remove_tree(*copies), "删除汉化副本 {} 失败：{}", *copies));
        removed.push_back(*copies);
    }
    return removed;
}

// Each marker is removed on its own and errors are ignored, so a missing first one does not keep
// the second.
void forget_localization_markers() {
    for (const auto* name : {"zh-cn-inplace.json", "zh-cn-registered.json"})
        if (const auto marker = localization_file(name))
            std::ignore = platform::remove_file(*marker);
}

} // namespace helmwise
