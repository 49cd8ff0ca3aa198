#include "codex_localization/transaction.h"

#include "codex_localization/journal.h"
#include "codex_localization/tool_folder.h"
#include "storage/atomic_file.h"
#include "storage/file_digest.h"

namespace helmwise {
namespace {

Result<> write_journal(const Path& path, const LocalizationJournal& journal) {
    return write_file_with_backup(path, to_json(journal).compact());
}

/// Of a run on that Codex that failed and could not be undone, or that was cut short.
bool was_left_open_on(const LocalizationJournal& journal, const CodexInstall& install, const RealCodexEntry& entry) {
    return journal.schema == 1 && !journal.committed && journal.codex_version == install.version &&
           journal.source_kind == id_of(install.kind) && journal.source_path == entry.folder;
}

/// Neither a repeated run on an unchanged Codex nor one after a run that was left open may take the patched launcher
/// for the original.
std::string original_sha256(const Path& path, const CodexInstall& install, const RealCodexEntry& entry) {
    const auto previous = read_localization_journal(path);
    if (!previous ||
        !(journal_matches_source(*previous, install.version, entry) || was_left_open_on(*previous, install, entry)))
        return entry.sha256;
    return previous->original_sha256.value_or(entry.sha256);
}

} // namespace

LocalizationTransaction::LocalizationTransaction() : path_(localization_journal_path()) {
    if (auto bytes = platform::read_file(path_))
        snapshot_ = std::move(*bytes);
}

Result<LocalizationTransaction> LocalizationTransaction::open() {
    const auto install = detect_active_codex_install();
    if (!install)
        return fail("汉化事务缺少 Codex 安装来源");
    const auto entry = TRY(real_codex_entry(*install));
    if (install->version.empty())
        return fail("汉化事务缺少 Codex 版本");

    LocalizationTransaction transaction;
    const LocalizationJournal journal{
        .tool_version = std::string(LOCALIZATION_TOOL_VERSION),
        .codex_version = install->version,
        .source_kind = std::string(id_of(install->kind)),
        .source_path = entry.folder,
        .source_sha256 = entry.sha256,
        .original_sha256 = original_sha256(transaction.path_, *install, entry),
        .source_entry = to_text(install->executable),
    };
    TRY(write_journal(transaction.path_, journal));
    return transaction;
}

Result<> LocalizationTransaction::complete() const {
    auto journal = TRY(read_localization_journal(path_));
    if (journal.committed || journal.schema != 1)
        return fail("汉化事务状态无效");
    if (!journal.source_entry)
        return fail("汉化事务缺少入口快照");
    journal.source_sha256 = TRY(file_sha256_hex(to_path(*journal.source_entry)));
    journal.committed = true;
    return write_journal(path_, journal);
}

Result<> LocalizationTransaction::put_back() const {
    if (snapshot_)
        return write_file_atomic(path_, *snapshot_);
    if (platform::path_exists(path_))
        return platform::remove_file(path_);
    return {};
}

void discard_localization_journal() {
    std::ignore = platform::remove_file(localization_journal_path());
}

} // namespace helmwise
