#pragma once

#include "marketplace/records.h"

// Anonymous reads from the portal. What does not qualify is dropped from a list without a message.
namespace helmwise {

/// The enabled links that lead to a web address, by position.
Result<std::vector<ClientProductLink>> query_marketplace(const std::string& project_slug,
                                                         const std::string& portal_origin);

Result<std::string> query_client_ticker(const std::string& portal_origin);

/// The points that a new account is granted.
Result<std::uint64_t> query_registration_reward(const std::string& portal_origin);

/// The first four groups with a plausible number.
Result<std::vector<ClientSupportGroup>> query_client_support(const std::string& portal_origin);

/// At most one entry each for Codex and WorkBuddy.
Result<ClientEntriesResponse> query_client_entries(const std::string& portal_origin);

} // namespace helmwise
