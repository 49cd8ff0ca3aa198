#pragma once

#include "client_config/connections.h"
#include "client_runtime/commands.h"
#include "kit/codex_fixtures.h"

namespace helmwise::test {

struct Clients : Connections {
    // A table apart from the inherited one: configuration commands go through the other member,
    // runtime commands through this.
    const Commands runtime{[this](CommandTable& table) { register_client_runtime_commands(table); }};
    StandIn powershell{tools / "powershell.exe"};
    StandIn explorer{tools / "explorer.exe"};
    StandIn cmd{tools / "cmd.exe"};
    StandIn taskkill = StandIn(tools / "taskkill.exe").always({step::acts_as_taskkill()});

    const Path workbuddy_program = local_app_data / "Programs" / "WorkBuddy" / "WorkBuddy.exe";

    Result<Json> call(std::string command, std::string_view client_id) const {
        return runtime.call(std::move(command), client(client_id));
    }

    std::string client_log() const { return content_of(own_data / "logs" / "client.log"); }

    /// The files of Claude Desktop's package; returns its executable.
    Path put_claude_package(std::string_view executable = R"(app\claude.exe)") const {
        // The program is put at app\claude.exe whatever the manifest names, so another argument
        // gives a manifest that points elsewhere. The argument enters the XML unescaped.
        const auto folder = program_files / "WindowsApps" / "Claude_1.0";
        put_file(folder / "AppxManifest.xml",
                 fmt::format(R"(<Package><Identity Version="1.9.0.0"/><Application Executable="{}"/></Package>)",
                             executable));
        put_file(folder / "app" / "claude.exe", "program");
        return folder / "app" / "claude.exe";
    }
};

} // namespace helmwise::test
