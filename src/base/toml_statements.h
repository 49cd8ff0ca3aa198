#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace helmwise {

/// A run of whole lines of a TOML document that belong together.
struct TomlStatement {
    enum class Kind { comment, header, assignment };

    /// A blank line counts as a comment.
    Kind kind;
    /// Byte for byte, with the line break.
    std::string text;
    /// The full name of the table that is opened or of the key that is assigned.
    std::vector<std::string> name;
    /// Whether it is a header or follows one.
    bool in_table = false;
};

/// Cuts a document so that it can be edited without touching the rest: the texts add up to the document again.
/// Validity is not checked here.
std::vector<TomlStatement> split_toml_statements(std::string_view document);

} // namespace helmwise
