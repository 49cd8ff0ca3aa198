/*
 * Locates and reads the journal of the last localization and compares it with a Codex launcher as
 * it is now. The launcher is described by its folder and a fresh digest, so a replaced file no
 * longer matches.
 */
#include "codex_localization/journal.h"

#include "base/text.h"
#include "codex_localization/paths.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "storage/file_digest.h"

namespace helmwise {

Path localization_journal_path() {
    constexpr std::string_view name = "zh-cn-patched/.zh-cn-journal.json";
    return localization_file(name).value_or(platform::temporary_folder() / ".codex" / name);
}

Result<LocalizationJournal> read_localization_journal(const Path& path) {
    return parse_json<LocalizationJournal>(TRY(platform::read_file(path)));
}

Result<RealCodexEntry> real_codex_entry(const CodexInstall& install) {
    if (!platform::is_file(install.executable))
        return fail("汉化事务缺少 Codex 真实入口");
    auto sha256 = TRY(explain(file_sha256_hex(install.executable), "读取 Codex 真实入口失败：{}"));
    return RealCodexEntry{to_text(install.executable.parent_path()), std::move(sha256)};
}

// Two absent versions count as equal, but an absent digest matches nothing. The folder must agree
// letter for letter, unlike in paths_equal, while the digest may differ in case.
bool journal_matches_source(const LocalizationJournal& journal, const std::optional<std::string>& version,
                            const RealCodexEntry& entry) {
    return journal.schema == 1 && journal.committed && journal.codex_version == version &&
           journal.source_kind != "unknown" && journal.source_path == entry.folder && journal.source_sha256 &&
           equals_ignore_ascii_case(*journal.source_sha256, entry.sha256);
}

} // namespace helmwise
