#include "client_config/written_record.h"

#include "base/digest.h"
#include "platform/random.h"
#include "storage/json_store.h"
#include "storage/user_folders.h"

namespace helmwise {
namespace {

Result<Path> record_path(ClientKind client) {
    return TRY(own_data_dir()) / fmt::format("written-{}.json", enum_ids(client)[std::to_underlying(client)]);
}

Result<> save(ClientKind client, const std::optional<WrittenRecord>& record) {
    const auto path = TRY(record_path(client));
    return explain(record ? save_json_store(path, *record) : remove_json_store(path), "保存写入记录失败：{}");
}

std::vector<std::string> both(std::vector<std::string> first, const std::vector<std::string>& second) {
    for (const auto& digest : second)
        if (std::ranges::count(first, digest) == 0)
            first.push_back(digest);
    return first;
}

} // namespace

Result<WrittenRecord> WrittenRecord::following(const std::optional<WrittenRecord>& before) {
    if (before)
        return WrittenRecord{.salt = before->salt};
    const auto drawn = TRY(explain(platform::random_bytes(32), "生成写入记录失败：{}"));
    return WrittenRecord{.salt = sha256_hex(drawn)};
}

std::string WrittenRecord::digest(std::string_view name, const Json& value) const {
    return sha256_hex(fmt::format("{}\n{}={}", salt, name, value.compact()));
}

bool WrittenRecord::wrote(std::string_view name, const Json& value) const {
    return std::ranges::count(written, digest(name, value)) > 0;
}

bool WrittenRecord::has_set_aside(std::string_view name, const Json& value) const {
    return std::ranges::count(set_aside, digest(name, value)) > 0;
}

Result<std::optional<WrittenRecord>> load_written_record(ClientKind client, Reader reader) {
    const auto path = TRY(record_path(client));
    auto load = TRY(explain(load_json_store<WrittenRecord>(path), "读取写入记录失败：{}"));
    // An older copy may lack a value written since, which would then be taken for the user's.
    if (says_restore(path, load, reader))
        return fail(
            "{} 的写入记录已损坏，已换回较早的副本，其中可能缺少最近写入的设置；损坏的文件保留在 {}。请确认客户端设置后再试一次。",
            display_name(client), *load.kept_at);
    auto& record = load.record;
    // Unsalted digests were written only before any release: such a record counts as lost.
    return record && !record->salt.empty() ? record : std::nullopt;
}

Result<> begin_record_change(ClientKind client, const RecordChange& change) {
    if (change.before == change.after)
        return {};
    const auto before = change.before.value_or(WrittenRecord{});
    const auto after = change.after.value_or(WrittenRecord{});
    return save(client, WrittenRecord{after.salt.empty() ? before.salt : after.salt,
                                      both(before.written, after.written), both(before.set_aside, after.set_aside)});
}

Result<> finish_record_change(ClientKind client, const RecordChange& change) {
    return change.before == change.after ? Result<>() : save(client, change.after);
}

} // namespace helmwise
