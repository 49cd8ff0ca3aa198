#include "app/installer_report.h"
#include "app/program/run.h"
#include "platform/environment.h"
#include "platform/process.h"

namespace helmwise {
namespace {

int app_main() {
    // The user's environment gives the gateway key to every program started after Codex was connected, this one too.
    // Of those that we start, only a Codex that we launch is to have it, never the browser, the web view or a tool.
    platform::forget_environment_variable(api_key_variable);
    const auto arguments = platform::command_line_arguments();
    if (!arguments.empty() && arguments.front() == installer_report_switch)
        return run_installer_report(arguments);
    run();
}

} // namespace
} // namespace helmwise

int main() {
    try {
        return helmwise::app_main();
    } catch (const std::exception& error) {
        helmwise::end_with_fatal_error(error.what());
    }
}
