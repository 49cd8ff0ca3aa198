#pragma once

#include "base/result.h"

#include <optional>
#include <string>

namespace helmwise {

bool is_valid_installer_result(std::string_view outcome, const std::optional<std::string>& session_id,
                               const std::optional<std::string>& error_code);

/// Queues the installer's word about one installation, and gives a collector three seconds to take it.
/// Success means that it was queued.
Result<> report_installer_event(std::string_view outcome, std::optional<std::string> session_id,
                                std::optional<std::string> error_code);

} // namespace helmwise
