#include "base/toml_statements.h"

#include "base/text.h"
#include "base/toml.h"

namespace helmwise {
namespace {

/// The position after the string that opens at `start`.
std::size_t skip_string(std::string_view text, std::size_t start) {
    const char quote = text[start];
    const bool multi_line = text.substr(start).starts_with(std::string(3, quote));
    const std::string delimiter(multi_line ? 3 : 1, quote);

    auto at = start + delimiter.size();
    while (at < text.size() && !text.substr(at).starts_with(delimiter))
        at += quote == '"' && text[at] == '\\' ? 2 : 1;
    // The content of a multi-line string may end in quotes of its own.
    return std::min(multi_line ? text.find_first_not_of(quote, at) : at + 1, text.size());
}

/// The first `wanted` outside strings, comments and brackets; the size of the text when there is none.
std::size_t find_outermost(std::string_view text, char wanted) {
    int depth = 0;
    std::size_t at = 0;
    while (at < text.size() && (text[at] != wanted || depth > 0)) {
        const char c = text[at];
        depth += (c == '[' || c == '{') - (c == ']' || c == '}');
        at = c == '"' || c == '\'' ? skip_string(text, at) : c == '#' ? text.find('\n', at) : at + 1;
    }
    return std::min(at, text.size());
}

/// The parser knows best how a key may be quoted and escaped: the name is the way down a document of just that key.
std::vector<std::string> only_name_in(std::string_view document) {
    const auto root = parse_toml(document).value_or(nullptr);
    std::vector<std::string> name;
    for (const auto* table = root.object(); table && !table->empty(); table = table->front().second.object())
        name.push_back(table->front().first);
    return name;
}

} // namespace

std::vector<TomlStatement> split_toml_statements(std::string_view document) {
    using enum TomlStatement::Kind;
    std::vector<TomlStatement> statements;
    std::vector<std::string> table;
    while (!document.empty()) {
        const auto text = document.substr(0, find_outermost(document, '\n') + 1);
        document.remove_prefix(text.size());

        const auto start = strip_start(text, " \t\r\n");
        TomlStatement statement{comment, std::string(text)};
        if (start.starts_with('[')) {
            statement.kind = header;
            statement.name = table = only_name_in(text);
        } else if (!start.empty() && !start.starts_with('#')) {
            statement.kind = assignment;
            statement.name = only_name_in(fmt::format("{}= 0", text.substr(0, find_outermost(text, '='))));
            statement.name.insert(statement.name.begin(), table.begin(), table.end());
        }
        statement.in_table = !table.empty();
        statements.push_back(std::move(statement));
    }
    return statements;
}

} // namespace helmwise
