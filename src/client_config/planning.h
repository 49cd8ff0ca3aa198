#pragma once

#include "client_config/app_state.h"

// Three ways to a plan. Each stores it for `apply_changes`, answers its preview and writes no file.
namespace helmwise {

struct ClientChangePreview {
    ClientKind client_id;
    std::string client_name;
    Path config_path;
    /// Absent when there is nothing to back up.
    std::optional<Path> backup_path;
    std::vector<std::string> actions;
    bool restart_required = true;

    void describe(Fields& fields) {
        fields.required("clientId", client_id);
        fields.required("clientName", client_name);
        fields.required("configPath", config_path);
        fields.optional("backupPath", backup_path);
        fields.required("actions", actions);
        fields.required("restartRequired", restart_required);
    }
};

using Previews = std::vector<ClientChangePreview>;

struct ClientConfigInput {
    ClientKind tool;
    ServiceDevovurion connection;

    void describe(Fields& fields) {
        fields.required("tool", tool);
        connection.describe(fields);
    }
};

/// The client that a project's target names; "claude" is Claude Desktop.
Result<ClientKind> resolve_target_client(std::string_view target);

Result<Previews> plan_changes(AppState& state, const ServiceProfile& profile, const std::vector<ClientKind>& selected);
/// From what the user entered. Claude Desktop's plan is only previewed: `apply_claude_desktop_config` carries it out.
Result<Previews> apply_client_config(AppState& state, const ClientConfigInput& input);
/// From the key that the workbench made.
Result<Previews> configure_new_workbench(AppState& state, ClientKind client, const std::string& model);

} // namespace helmwise
