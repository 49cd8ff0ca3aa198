#include "base/quoting.h"

#include "base/text.h"

#include <iterator>

namespace helmwise {
namespace {

std::string quote_for_program(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == argument.npos)
        return argument;

    // Backslashes are special only before a quotation mark, the closing one included.
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '"')
            quoted.append(backslashes + 1, '\\');
        backslashes = c == '\\' ? backslashes + 1 : 0;
        quoted += c;
    }
    return quoted.append(backslashes, '\\') + '"';
}

std::string quote_for_cmd(std::string argument) {
    if (!argument.empty() && is_alphanumeric_or(argument, "-./:@\\_"))
        return argument;

    std::erase_if(argument, [](char c) { return c == '"' || c == '\r' || c == '\n'; });
    // Quotation marks disarm everything but "%". What a variable expands to, however, is not expanded again.
    return '"' + replace_all(argument, "%", "%" + std::string(cmd_percent_variable) + "%") + '"';
}

std::string join_quoted(std::span<const std::string> arguments, auto quote) {
    std::vector<std::string> quoted;
    std::ranges::transform(arguments, std::back_inserter(quoted), quote);
    return join(quoted, " ");
}

} // namespace

std::string quote_for_powershell(std::string_view text) {
    std::string quoted(text);
    // PowerShell takes the typographic single quotes for the plain one.
    for (const std::string quote : {"'", "\u2018", "\u2019", "\u201A", "\u201B"})
        quoted = replace_all(quoted, quote, quote + quote);
    return "'" + quoted + "'";
}

std::string windows_command_line(std::span<const std::string> arguments) {
    return join_quoted(arguments, quote_for_program);
}

std::string cmd_command_line(std::span<const std::string> arguments) {
    if (arguments.empty())
        return {};
    const auto command = join_quoted(arguments.subspan(1), quote_for_cmd);
    // From a command that begins with a quotation mark, cmd strips the first and the last one.
    return arguments.front() + " " + (command.starts_with('"') ? '"' + command + '"' : command);
}

} // namespace helmwise
