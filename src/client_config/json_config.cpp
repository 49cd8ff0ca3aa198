#include "client_config/json_config.h"

#include "base/text.h"

namespace helmwise {

Result<Json> parse_json_config(std::string_view text) {
    if (is_blank(without_bom(text)))
        return Json::Object{};
    return Json::parse(without_bom(text));
}

Result<std::string> edit_json_config(std::string_view text, const std::function<Result<>(Json&)>& edit) {
    const auto original = TRY(parse_json_config(text));
    auto edited = original;
    TRY(edit(edited));
    if (edited == original)
        return std::string(text);

    const auto lines = edited.pretty() + (text.empty() || text.ends_with('\n') ? "\n" : "");
    return std::string(text.starts_with(utf8_bom) ? utf8_bom : "") +
           (text.contains("\r\n") ? replace_all(lines, "\n", "\r\n") : lines);
}

std::string text_or_empty(const Json& json) {
    return json.text() ? *json.text() : "";
}

} // namespace helmwise
