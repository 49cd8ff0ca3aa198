#pragma once

#include "base/record.h"

#include <optional>
#include <string>
#include <vector>

namespace helmwise {

/// What the proxy form shows.
struct CodexProxySetting {
    std::string proxy;
    /// The variable of ".env" that holds it.
    std::string variable;
    /// The other variables that set a proxy there, which a save or a clear turns into comments.
    std::vector<std::string> others;

    void describe(Fields& fields) {
        fields.required("proxy", proxy);
        fields.required("variable", variable);
        fields.required("others", others);
    }
};

struct CodexProxySaved {
    /// Where the file was backed up and which lines of the user's were turned into comments.
    std::optional<std::string> notice;

    void describe(Fields& fields) { fields.optional("notice", notice); }
};

Result<std::optional<CodexProxySetting>> get_codex_proxy();

/// Makes this the one proxy in Codex's ".env"; a blank or absent one removes the shown one, which a copy of the file
/// in Backups keeps. Either way the other proxy lines become comments, which the user can take back. Other lines stay
/// as they are.
Result<CodexProxySaved> set_codex_proxy(const std::optional<std::string>& proxy);

} // namespace helmwise
