#include "process/powershell.h"

#include "base/quoting.h"
#include "base/text.h"

namespace helmwise {

std::string add_appx_package_statement(const Path& package) {
    return fmt::format("Add-AppxPackage -Path {} -ForceApplicationShutdown -ErrorAction Stop",
                       quote_for_powershell(to_text(package)));
}

ProcessCommand powershell_query(std::string script) {
    return {"powershell.exe",
            {"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-Command", std::move(script)}};
}

ProcessCommand powershell_task(std::string script) {
    return {"powershell.exe",
            {"-NoLogo", "-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-ExecutionPolicy", "Bypass",
             "-Command", std::move(script)}};
}

std::optional<std::string> probe_with_powershell(std::string script, Duration limit) {
    return probe_with_powershell(powershell_query(std::move(script)), limit);
}

std::optional<std::string> probe_with_powershell(const ProcessCommand& powershell, Duration limit) {
    const auto run = run_process_with_timeout(powershell, limit);
    if (!run || run->exit_code != 0)
        return std::nullopt;
    return non_blank(decode_utf8_lossy(without_bom(run->standard_output)));
}

} // namespace helmwise
