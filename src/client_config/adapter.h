#pragma once

#include "base/client_kind.h"
#include "base/service_profile.h"
#include "client_config/written_record.h"
#include "client_discovery/executables.h"

#include <functional>
#include <memory>

namespace helmwise {

struct ClientPaths {
    /// A file; for Claude Desktop the folder of its configuration library.
    Path config_path;
    std::vector<Path> executable_candidates;
};

/// The gateway that a client's own configuration selects through our settings.
struct ConfiguredGateway {
    std::string api_base;
    std::string model;
    /// Codex's is not in its file.
    std::optional<std::string> api_key;
    /// Empty for a client that is given only the default.
    std::vector<std::string> models;
    /// A key in the user's environment goes to it too: Claude Code's, where an earlier release wrote the file.
    bool receives_environment_key = false;
};

/// A planned edit of one client's file. Contents are absent where there is no file.
struct ClientChange {
    ClientKind client;
    Path config_path;
    /// Where `before` will be kept.
    Path backup_path;
    std::optional<std::string> before;
    std::optional<std::string> after;
    /// In the user's words, without the key. Clearing has some only when it must leave something.
    std::vector<std::string> actions;
    /// For a client of which we keep a record of what we wrote, it is replaced together with the file.
    std::optional<RecordChange> record;
};

/// A change that has been made holds all that it takes to undo it.
using RollbackPoint = ClientChange;

/// Reads and edits one client's own configuration. Planning writes nothing, and a file that does not parse is
/// never written.
class ClientConfigAdapter {
public:
    ClientConfigAdapter(ClientKind kind, ClientPaths paths) : kind_(kind), paths_(std::move(paths)) {}
    virtual ~ClientConfigAdapter() = default;

    ClientKind adapter_kind() const { return kind_; }
    const ClientPaths& adapter_paths() const { return paths_; }

    /// Nothing when the client is not connected by us.
    virtual Result<std::optional<ConfiguredGateway>> read_config_state() const = 0;
    virtual Result<ClientChange> plan_apply(const ServiceDevovurion& connection) const = 0;
    /// A plan in the background, such as for a status, leaves it to the user's own to say that a record's older copy
    /// was taken.
    virtual Result<ClientChange> plan_clear(Reader reader) const = 0;
    /// Whether disconnecting would take something out, as it may even when the client has been pointed elsewhere.
    virtual bool holds_our_settings() const;
    /// What the file does that the program did not write and the user should know, such as reaching the gateway.
    virtual std::optional<std::string> status_notice() const { return std::nullopt; }

    ClientLocation locate_client() const;
    /// Reads the configuration back and compares it with what was to be written.
    Result<> verify_connected(const ServiceDevovurion& connection) const;
    /// Refuses when the file is no longer what the plan saw.
    Result<RollbackPoint> apply_client_change(const ClientChange& change) const;
    /// A file that has been edited since is backed up first.
    Result<> restore_rollback_point(const RollbackPoint& point) const;

protected:
    using Edit = std::function<Result<std::string>(std::string_view)>;

    Result<std::optional<std::string>> read_config() const;
    /// A missing file is edited as an empty one, and stays missing if nothing comes of it.
    Result<ClientChange> plan(const Edit& edit, std::vector<std::string> actions) const;

    /// Says which file could not be understood.
    template <class T>
    Result<T> naming_the_file(Result<T> result) const {
        return explain(std::move(result), "无法处理 {} 的配置文件 {}，文件未被改动：{}", display_name(kind_),
                       paths_.config_path);
    }

private:
    Result<> write_config(const std::optional<std::string>& content) const;

    ClientKind kind_;
    ClientPaths paths_;
};

/// A missing file needs no backup.
Result<> back_up(const Path& backup_path, const std::optional<std::string>& content);

Result<ClientPaths> client_paths(ClientKind kind);
Result<std::unique_ptr<ClientConfigAdapter>> new_client_config_adapter(ClientKind kind);

} // namespace helmwise
