#include "new_workbench/account_files.h"

#include "base/cleanup.h"
#include "platform/files.h"
#include "storage/json_store.h"
#include "storage/user_folders.h"

namespace helmwise {
namespace {

constexpr std::string_view session_file = "session.json";
constexpr std::string_view key_file = "key.json";

struct AccountOperationLock : std::mutex {};

Result<> save_account_file(const Path& path, const Json& content) {
    if (!platform::create_folders(path.parent_path()))
        return fail("无法创建账户目录");
    if (!save_json_store(path, content))
        return fail("无法保存账户状态，请查证远端结果");
    return {};
}

} // namespace

std::mutex& ACCOUNT_OPERATION_LOCK = immortal<AccountOperationLock>();

Result<std::unique_lock<std::mutex>> try_account_operation_lock() {
    std::unique_lock lock(ACCOUNT_OPERATION_LOCK, std::try_to_lock);
    if (!lock)
        return fail("账户操作正在进行，请稍后配置");
    return lock;
}

Result<Path> workbench_account_dir() {
    return TRY(own_data_dir()) / "new-workbench";
}

Result<std::optional<WorkbenchSession>, WorkbenchSessionError> read_workbench_session(const Path& folder) {
    if (!platform::path_exists(folder / session_file))
        return std::nullopt;
    const auto text = platform::read_file(folder / session_file);
    if (!text)
        return std::unexpected(WorkbenchSessionError{{"无法读取账户状态"}});
    const auto session = parse_json<std::optional<WorkbenchSession>>(*text);
    if (!session)
        return std::unexpected(WorkbenchSessionError{{"账户状态损坏，请重新登录"}, true});
    return *session;
}

Result<> save_workbench_session(const Path& folder, const WorkbenchSession& session) {
    return save_account_file(folder / session_file, to_json(session));
}

Result<> clear_workbench_session(const Path& folder) {
    auto saved = save_account_file(folder / session_file, nullptr);
    // Even a save that fails may have copied the token there.
    std::ignore = platform::remove_file(backup_path_for(folder / session_file));
    return saved;
}

Result<SavedKey> load_workbench_saved_key(const Path& folder) {
    const auto session = TRY(read_workbench_session(folder));
    if (!session)
        return fail("请先登录工作台");
    const auto text = platform::read_file(folder / key_file);
    if (!text)
        return fail("请先在账户页创建调用 Key");
    auto key = parse_json<SavedKey>(*text);
    if (!key)
        return fail("调用 Key 状态损坏，请联系运营查证");
    if (!session->customer_id() || *session->customer_id() != key->customer_id)
        return fail("调用 Key 属于另一账户，请先配置当前账户");
    return key;
}

Result<> save_workbench_saved_key(const Path& folder, const SavedKey& key) {
    return save_account_file(folder / key_file, to_json(key));
}

} // namespace helmwise
