#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace helmwise {

// The lines that the localization tool prints while it works.

/// Follows output that keeps growing: a pipe's, or a log file's.
class LineFollower {
public:
    /// Is given all bytes so far. Returns, decoded, the lines that have got their line feed since the last call.
    std::vector<std::string> new_lines(std::string_view bytes);

private:
    std::size_t taken_ = 0;
};

/// From 68 to 100, for a line that starts with "[step N/".
std::optional<std::uint8_t> tool_step_percent(std::string_view line);

/// The line without the marks that only say what kind of line it is.
std::string_view shown_text(std::string_view line);
/// The same for a line of the log, in which errors stand among the progress.
std::string_view shown_log_text(std::string_view line);

} // namespace helmwise
