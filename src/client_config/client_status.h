#pragma once

#include "base/client_kind.h"
#include "base/record.h"

namespace helmwise {

struct ClientStatus {
    ClientKind client_id;
    std::string client_name;
    bool installed = false;
    /// Whether its configuration selects the gateway.
    bool configured = false;
    std::optional<Path> executable_path;
    std::optional<std::string> start_menu_entry;
    Path config_path;
    std::optional<std::string> api_base;
    std::optional<std::string> model;
    std::vector<std::string> models;
    /// The state in a few words.
    std::string detail;
    /// Why the configuration could not be read.
    std::optional<std::string> config_error;
    /// What the file does that the program did not write, and the user should know.
    std::optional<std::string> notice;
    bool holds_our_settings = false;
    /// Only Codex can have one. A gateway connection goes before it.
    bool official_login = false;

    void describe(Fields& fields) {
        fields.required("clientId", client_id);
        fields.required("clientName", client_name);
        fields.required("installed", installed);
        fields.required("configured", configured);
        fields.optional("executablePath", executable_path);
        fields.optional("startMenuEntry", start_menu_entry);
        fields.required("configPath", config_path);
        fields.optional("apiBase", api_base);
        fields.optional("model", model);
        fields.required("models", models);
        fields.required("detail", detail);
        fields.optional("configError", config_error);
        fields.optional("notice", notice);
        fields.required("holdsOurSettings", holds_our_settings);
        fields.required("officialLogin", official_login);
    }
};

/// Codex, WorkBuddy and Claude Desktop, in this order. Waits for several PowerShell queries.
Result<std::vector<ClientStatus>> collect_client_statuses();

} // namespace helmwise
