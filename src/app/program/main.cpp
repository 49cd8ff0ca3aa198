#include "app/installer_report.h"
#include "app/program/run.h"
#include "platform/process.h"

namespace helmwise {
namespace {

int app_main() {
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
