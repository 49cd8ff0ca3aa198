/*
 * Turns a parsed TOML tree into Json by recursion, and writes a string as a TOML literal by way of
 * its JSON form.
 */
#include "base/toml.h"

#include "base/text.h"

// Without exceptions, toml::parse returns a result that holds either a table or an error, and
// parse_toml has to test it before it reads the table.
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#define TOML_ENABLE_WINDOWS_COMPAT 0
#define TOML_ENABLE_UNRELEASED_FEATURES 1
// Some of the parser's assertions fire on malformed input that it goes on to refuse properly.
#define TOML_ASSERT(condition) static_cast<void>(0)
#include <toml++/toml.h>

#include <sstream>

namespace helmwise {
namespace {

Json from_node(const toml::node& node) {
    return node.visit([]<class Node>(const Node& value) -> Json {
        if constexpr (toml::is_table<Node>) {
            Json::Object members;
            // toml++ keeps the keys of a table sorted, so members come out in key order, not in
            // document order.
            for (const auto& [key, member] : value)
                members.emplace_back(key.str(), from_node(member));
            return members;
        } else if constexpr (toml::is_array<Node>) {
            Json::Array elements;
            for (const auto& element : value)
                elements.push_back(from_node(element));
            return elements;
        } else if constexpr (toml::is_date<Node> || toml::is_time<Node> || toml::is_date_time<Node>) {
            // JSON has no type for these, so they are streamed to text such as "1979-05-27".
            return (std::ostringstream() << value.get()).str();
        } else {
            return value.get();
        }
    });
}

} // namespace

Result<Json> parse_toml(std::string_view text) {
    const auto document = toml::parse(text);
    if (!document) {
        const auto& place = document.error().source().begin;
        return fail("TOML 格式有误（第 {} 行第 {} 列）", place.line, place.column);
    }
    return from_node(document.table());
}

// JSON lets a raw DEL byte stand in a string, while TOML forbids it.
std::string quote_for_toml(std::string_view text) {
    // JSON's escapes are TOML's too, and TOML wants just one more.
    return replace_all(Json(text).compact(), "\x7F", "\\u007F");
}

} // namespace helmwise
