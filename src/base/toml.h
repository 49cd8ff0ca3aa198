#pragma once

#include "base/json.h"

namespace helmwise {

/// Reads a TOML document as leniently as Codex does (a byte-order mark, inline tables over several lines).
/// Dates and times come out as text. An error never quotes the document, which may hold a key.
Result<Json> parse_toml(std::string_view text);

/// A TOML string literal, quotes included, that stands for exactly this text.
std::string quote_for_toml(std::string_view text);

} // namespace helmwise
