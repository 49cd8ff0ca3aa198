#include "codex_oauth/form.h"

#include "base/encoding.h"
#include "base/text.h"

namespace helmwise {
namespace {

std::string form_encode_component(std::string_view text) {
    return replace_all(percent_encode(text, "*-._ "), " ", "+");
}

std::string form_decode_component(std::string_view text) {
    return decode_utf8_lossy(percent_decode(replace_all(text, "+", " ")));
}

} // namespace

std::string encode_form_pairs(std::initializer_list<std::pair<std::string_view, std::string_view>> pairs) {
    std::vector<std::string> encoded;
    for (const auto& [name, value] : pairs)
        encoded.push_back(form_encode_component(name) + '=' + form_encode_component(value));
    return join(encoded, "&");
}

std::map<std::string, std::string> decode_form_pairs(std::string_view form) {
    std::map<std::string, std::string> values;
    for (const auto pair : split(form, "&")) {
        const auto [name, value] = split_once(pair, "=").value_or(std::pair(pair, ""));
        if (!pair.empty())
            values[form_decode_component(name)] = form_decode_component(value);
    }
    return values;
}

} // namespace helmwise
