#include "app/abandoned_drafts.h"

#include "client_config/adapter.h"
#include "codex_install/active_kind.h"
#include "codex_localization/journal.h"
#include "platform/environment.h"
#include "storage/atomic_file.h"
#include "storage/user_folders.h"
#include "telemetry/folder.h"

namespace helmwise {
namespace {

std::vector<Path> folders_written() {
    std::vector<Path> folders;
    const auto add = [&](const auto& found, std::initializer_list<std::string_view> below = {}) {
        if (!found)
            return;
        folders.push_back(*found);
        for (const auto name : below)
            folders.push_back(*found / to_path(name));
    };
    add(own_data_dir(), {"new-workbench"});
    for (const auto kind : {ClientKind::codex, ClientKind::workbuddy, ClientKind::claude, ClientKind::claude_code}) {
        add(client_backup_dir(kind));
        // Claude Desktop's is a folder of files.
        if (const auto paths = client_paths(kind))
            folders.insert(folders.end(), {paths->config_path.parent_path(), paths->config_path});
    }
    add(codex_home_dir());
    folders.push_back(localization_journal_path().parent_path());
    add(telemetry_dir(), {"sessions"});
    if (const auto codex = managed_codex_root())
        folders.insert(folders.end(), {*codex, codex->parent_path()});
    add(platform::user_environment_folder());

    std::ranges::sort(folders);
    folders.erase(std::ranges::unique(folders).begin(), folders.end());
    return folders;
}

} // namespace

void remove_abandoned_drafts() {
    remove_abandoned_drafts(folders_written(), platform::user_environment_folder());
}

} // namespace helmwise
