#pragma once

#include "base/record.h"

#include <optional>
#include <string>

// Codex can be on the machine in two forms at once. The kind file says which of them the installers last activated.
namespace helmwise {

enum class ActiveInstallKind { portable, registered };

constexpr auto enum_ids(ActiveInstallKind) {
    return std::to_array<std::string_view>({"portable", "registered"});
}

/// The folder of the managed copy, which need not exist.
Result<Path> managed_codex_root();
/// The kind file lies beside that folder, so that it outlasts it.
Path active_kind_path(const Path& managed_root);

/// Nothing for a file that cannot be read or holds an unknown word.
std::optional<ActiveInstallKind> recorded_install_kind(const Path& kind_file);
/// The text is `id_of` a kind. A reader finds the old content or the new.
Result<> write_active_install_kind(const Path& kind_file, std::string_view text);

} // namespace helmwise
