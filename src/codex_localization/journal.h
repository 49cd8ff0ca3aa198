#pragma once

#include "base/record.h"
#include "codex_install/discovery.h"

namespace helmwise {

/// Which Codex the last localization started from, and what its launcher looked like. A localized copy or a patched
/// managed Codex counts only while a committed journal still describes the installed one.
struct LocalizationJournal {
    std::uint32_t schema = 1;
    std::string tool_version;
    /// False while a run is under way, and after one that failed and could not be undone.
    bool committed = false;
    std::optional<std::string> codex_version;
    std::string source_kind;
    /// The launcher's folder.
    std::optional<std::string> source_path;
    /// Of the launcher before the run; once committed, as the run left it.
    std::optional<std::string> source_sha256;
    /// Of the launcher before the first localization.
    std::optional<std::string> original_sha256;
    std::optional<std::string> source_entry;

    void describe(Fields& fields) {
        fields.required("schema", schema);
        fields.required("tool_version", tool_version);
        fields.required("committed", committed);
        fields.optional("codex_version", codex_version);
        fields.required("source_kind", source_kind);
        fields.optional("source_path", source_path);
        fields.optional("source_sha256", source_sha256);
        fields.defaulted("original_sha256", original_sha256);
        fields.defaulted("source_entry", source_entry);
    }
};

/// Without a user profile it lies below the temporary folder.
Path localization_journal_path();
Result<LocalizationJournal> read_localization_journal(const Path& path = localization_journal_path());

/// A Codex as the source of a localization.
struct RealCodexEntry {
    /// The launcher's folder, which need not be the root of the install.
    std::string folder;
    std::string sha256;
};

Result<RealCodexEntry> real_codex_entry(const CodexInstall& install);

/// Whether that Codex is exactly as the last completed run left it.
bool journal_matches_source(const LocalizationJournal& journal, const std::optional<std::string>& version,
                            const RealCodexEntry& entry);

} // namespace helmwise
