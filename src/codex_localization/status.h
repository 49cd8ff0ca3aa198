#pragma once

#include "base/record.h"
#include "base/time.h"
#include "codex_localization/tool_folder.h"

namespace helmwise {

struct LocalizationStatus {
    bool supported = true;
    /// Whether the tool was asked. Otherwise the status rests on the files that it left.
    bool tool_ready = false;
    bool localized = false;
    bool runtime_verified = false;
    bool ready_to_install = true;
    std::optional<std::string> codex_path;
    std::string tool_version{LOCALIZATION_TOOL_VERSION};
    std::string detail;

    void describe(Fields& fields) {
        fields.required("supported", supported);
        fields.required("toolReady", tool_ready);
        fields.required("localized", localized);
        fields.required("runtimeVerified", runtime_verified);
        fields.required("readyToInstall", ready_to_install);
        fields.optional("codexPath", codex_path);
        fields.required("toolVersion", tool_version);
        fields.required("detail", detail);
    }
};

/// Runs the tool for its report, and holds that against the markers and the journal. Output that cannot be read is
/// no failure.
Result<LocalizationStatus> report_localization_status(std::chrono::seconds limit = 180s);

/// Asks the tool if it is there. It is never downloaded for this. A failure may carry the tool's diagnostic.
Result<LocalizationStatus> wait_localization_status();
/// The same for the page.
Result<LocalizationStatus> check_codex_localization();

} // namespace helmwise
