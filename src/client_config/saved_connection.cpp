#include "client_config/saved_connection.h"

#include "client_config/connection.h"
#include "net/endpoints.h"
#include "storage/json_store.h"
#include "storage/user_folders.h"

namespace helmwise {
namespace {

Result<Path> service_profile_path() {
    return TRY(own_data_dir()) / "service-profile.json";
}

Result<Path> billing_context_path() {
    return TRY(own_data_dir()) / "account.json";
}

} // namespace

Result<std::optional<PersistedServiceProfile>> get_saved_connection(Reader reader) {
    const auto path = TRY(service_profile_path());
    auto load = TRY(explain(load_json_store<PersistedServiceProfile>(path), "读取连接资料失败：{}"));
    // Refused once, so that nobody connects a client unaware that the key saved last may be missing.
    if (says_restore(path, load, reader))
        return fail(
            "连接资料已损坏，已换回较早的副本，最近保存的地址或密钥可能不在其中；损坏的文件保留在 {}。请确认连接设置后再试一次。",
            *load.kept_at);
    if (load.state == StoreOutcome::State::quarantined)
        return fail("连接资料已损坏，原文件保留在 {}，请重新配置客户端。", *load.kept_at);
    if (load.record)
        load.record->connection.api_base = replace_default_project_ids(load.record->connection.api_base);
    return std::move(load.record);
}

Result<std::optional<ServiceDevovurion>> load_saved_connection_for_client(Reader reader) {
    const auto saved = TRY(get_saved_connection(reader));
    if (!saved)
        return std::nullopt;
    return explain(validate_connection(saved->connection), "已保存的连接无法使用：{}");
}

Result<ServiceDevovurion> require_saved_connection() {
    if (auto connection = TRY(load_saved_connection_for_client()))
        return std::move(*connection);
    return fail("尚未保存连接，请先完成一次客户端配置。");
}

Result<> save_service_profile(const PersistedServiceProfile& profile) {
    return explain(save_json_store(TRY(service_profile_path()), profile), "保存连接资料失败：{}");
}

Result<std::optional<BillingContext>> load_billing_context(Reader reader) {
    const auto path = TRY(billing_context_path());
    auto load = TRY(explain(load_json_store<BillingContext>(path), "读取账户信息失败：{}"));
    if (says_restore(path, load, reader))
        return fail("账户信息已损坏，已换回较早的副本；损坏的文件保留在 {}。请再试一次。", *load.kept_at);
    return std::move(load.record);
}

Result<> persist_billing_context(const std::optional<BillingContext>& context) {
    const auto path = TRY(billing_context_path());
    return explain(context ? save_json_store(path, *context) : remove_json_store(path), "保存账户信息失败：{}");
}

} // namespace helmwise
