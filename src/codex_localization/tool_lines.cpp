#include "codex_localization/tool_lines.h"

#include "base/text.h"

namespace helmwise {
namespace {

std::string_view without_marks(std::string_view line, std::initializer_list<std::string_view> marks) {
    for (const auto mark : marks)
        while (line.starts_with(mark))
            line.remove_prefix(mark.size());
    return line;
}

} // namespace

std::vector<std::string> LineFollower::new_lines(std::string_view bytes) {
    const auto last_break = bytes.rfind('\n');
    if (last_break == bytes.npos || last_break < taken_)
        return {};
    std::vector<std::string> lines;
    for (const auto line : split_lines(bytes.substr(taken_, last_break + 1 - taken_)))
        lines.push_back(decode_utf8_lossy(line));
    taken_ = last_break + 1;
    return lines;
}

std::optional<std::uint8_t> tool_step_percent(std::string_view line) {
    constexpr std::string_view mark = "[step ";
    if (!line.starts_with(mark))
        return std::nullopt;
    const auto step = parse_integer<std::uint8_t>(split(line.substr(mark.size()), "/").front());
    return step.transform([](int number) { return static_cast<std::uint8_t>(68 + 4 * std::min(number, 8)); });
}

std::string_view shown_text(std::string_view line) {
    return without_marks(line, {"[progress] ", "[info] ", "[ok] "});
}

std::string_view shown_log_text(std::string_view line) {
    return without_marks(shown_text(line), {"[error] "});
}

} // namespace helmwise
