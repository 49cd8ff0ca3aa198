#include "customer_account/session.h"

#include "base/cleanup.h"
#include "base/text.h"
#include "storage/json_store.h"
#include "storage/user_folders.h"

#include <mutex>

namespace helmwise {
namespace {

/// Keeps a login from landing between a look at the session and the removal that follows from it.
struct SessionLock : std::recursive_mutex {};

Result<Path> customer_session_path() {
    return TRY(own_data_dir()) / "customer-session.json";
}

} // namespace

Result<std::optional<CustomerAccountSession>> read_customer_session() {
    const std::scoped_lock lock(immortal<SessionLock>());
    const auto path = TRY(customer_session_path());
    const auto stored = TRY(explain(load_json_store<CustomerAccountSession>(path), "读取登录态失败：{}"));
    if (says_restore(path, stored, Reader::user))
        return fail("登录态已损坏，已换回较早的副本；损坏的文件保留在 {}。请再试一次。", *stored.kept_at);
    if (stored.record && is_blank(stored.record->token)) {
        clear_customer_session();
        return std::nullopt;
    }
    return stored.record;
}

Result<CustomerAccountSession> require_customer_session() {
    const auto session = TRY(read_customer_session());
    if (!session)
        return fail("尚未登录账户。");
    return *session;
}

Result<> store_customer_session(const CustomerAccountSession& session) {
    const std::scoped_lock lock(immortal<SessionLock>());
    const auto path = TRY(customer_session_path());
    return explain(save_json_store(path, session), "保存登录态失败：{}");
}

void clear_customer_session() {
    const std::scoped_lock lock(immortal<SessionLock>());
    if (const auto path = customer_session_path())
        std::ignore = remove_json_store(*path);
}

void clear_refused_customer_session(std::string_view token) {
    const std::scoped_lock lock(immortal<SessionLock>());
    if (const auto session = require_customer_session(); session && session->token == token)
        clear_customer_session();
}

} // namespace helmwise
