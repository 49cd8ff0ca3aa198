#pragma once

#include "base/record.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The workbench session and the key last made in it: one of each per user, in two files of one folder.
namespace helmwise {

/// Held by whoever reads or writes the two files, for as long as it relies on them. A request to the workbench holds
/// it while it waits for the network, so the window's thread may only try it.
extern std::mutex& ACCOUNT_OPERATION_LOCK;
Result<std::unique_lock<std::mutex>> try_account_operation_lock();

struct WorkbenchSession {
    /// As the service described it.
    Json customer;
    std::string token;

    /// Null unless the customer has one that is a text.
    const std::string* customer_id() const { return customer["id"].text(); }

    void describe(Fields& fields) {
        fields.required("customer", customer);
        fields.required("token", token);
    }
};

struct SavedKey {
    std::string customer_id;
    std::string key;
    std::vector<std::string> models;

    void describe(Fields& fields) {
        fields.required("customer_id", customer_id);
        fields.required("key", key);
        fields.required("models", models);
    }
};

struct WorkbenchSessionError : Failure {
    /// The file was read, but holds neither a session nor null.
    bool damaged = false;
};

/// Not created until something is saved in it.
Result<Path> workbench_account_dir();

Result<std::optional<WorkbenchSession>, WorkbenchSessionError> read_workbench_session(const Path& folder);
Result<> save_workbench_session(const Path& folder, const WorkbenchSession& session);
/// Leaves null in the file and removes its backup copy. The key stays, for when its customer is back.
Result<> clear_workbench_session(const Path& folder);

/// Fails unless the key belongs to the customer who is logged in.
Result<SavedKey> load_workbench_saved_key(const Path& folder);
Result<> save_workbench_saved_key(const Path& folder, const SavedKey& key);

} // namespace helmwise
