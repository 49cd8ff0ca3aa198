#pragma once

#include "base/json.h"

#include <functional>

// The JSON files of the clients, which the user and the client edit too.
namespace helmwise {

/// A blank file reads as an empty object.
Result<Json> parse_json_config(std::string_view text);

/// Keeps the order of keys, a byte-order mark, the kind of line break and a final one. When the edit changes
/// nothing, the text stays byte for byte.
Result<std::string> edit_json_config(std::string_view text, const std::function<Result<>(Json&)>& edit);

/// Empty for what is no text.
std::string text_or_empty(const Json& json);

} // namespace helmwise
