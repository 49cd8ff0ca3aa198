#include "app/installer_report.h"

#include "telemetry/installer_report.h"

namespace helmwise {
namespace {

struct InstallerReportArgs {
    std::string outcome;
    std::string session_id;
    std::optional<std::string> error_code;
};

std::optional<InstallerReportArgs> read_arguments(std::span<const std::string> arguments) {
    if ((arguments.size() != 4 && arguments.size() != 6) || arguments[2] != "--installer-session")
        return std::nullopt;
    InstallerReportArgs report{arguments[1], arguments[3]};
    if (arguments.size() == 6) {
        if (arguments[4] != "--installer-error" || report.outcome != "failed")
            return std::nullopt;
        report.error_code = arguments[5];
    }
    if (!is_valid_installer_result(report.outcome, report.session_id, report.error_code))
        return std::nullopt;
    return report;
}

} // namespace

int run_installer_report(std::span<const std::string> arguments) {
    const auto report = read_arguments(arguments);
    if (!report)
        return 2;
    return report_installer_event(report->outcome, report->session_id, report->error_code) ? 0 : 1;
}

} // namespace helmwise
