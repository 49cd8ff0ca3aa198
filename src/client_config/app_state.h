#pragma once

#include "base/cleanup.h"
#include "client_config/adapter.h"
#include "client_config/saved_connection.h"

#include <mutex>

namespace helmwise {

/// A value behind its own lock. A fatal error while the lock is held may leave the value half changed, so from then
/// on every use fails with the given message.
template <class T>
class Guarded {
public:
    explicit Guarded(std::string_view unusable_message) : unusable_message_(unusable_message) {}

    Result<T> get() {
        return use([](const T& value) { return value; });
    }

    Result<T> take() {
        return use([](T& value) { return std::exchange(value, T{}); });
    }

    Result<> set(T next) {
        TRY(use([&](T& value) { return std::exchange(value, std::move(next)); }));
        return {};
    }

    template <class Access>
    Result<std::invoke_result_t<Access, T&>> use(Access access) {
        const std::scoped_lock lock(mutex_);
        if (unusable_)
            return fail("{}", unusable_message_);
        Cleanup mark([&] { unusable_ = true; });
        auto result = access(value_);
        mark.dismiss();
        return result;
    }

private:
    std::mutex mutex_;
    T value_{};
    bool unusable_ = false;
    std::string_view unusable_message_;
};

/// The plan of one preview, waiting to be applied.
struct ChangePlan {
    PersistedServiceProfile profile;
    /// A project configures exactly one client.
    ClientChange change;
    /// Whether the key came from the workbench, where it may have been replaced since.
    bool recheck_account_key = false;
};

/// All that calls share in memory. It lasts for one run and is never saved. No two of its locks are held at once.
struct AppState {
    /// The outer optional says whether an apply has recorded anything, the inner one what was there.
    template <class T>
    using Before = std::optional<std::optional<T>>;

    Guarded<std::optional<ChangePlan>> preview{"客户端内部预览状态锁定失败。"};
    Guarded<Before<BillingContext>> previous_billing{"客户端内部计费状态锁定失败。"};
    Guarded<std::vector<RollbackPoint>> rollback_points{"客户端内部回滚状态锁定失败。"};
    Guarded<Before<std::string>> previous_api_key{"客户端内部凭证状态锁定失败。"};
    Guarded<std::optional<ServiceDevovurion>> applied_connection{"客户端内部状态锁定失败。"};
};

} // namespace helmwise
