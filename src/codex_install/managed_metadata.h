#pragma once

#include "base/record.h"

#include <cstdint>
#include <optional>
#include <string>

// The managed copy is the Codex package as we unpacked it ourselves. A file in its root tells a complete copy from
// a half-written or foreign folder.
namespace helmwise {

inline constexpr std::string_view managed_metadata_name = ".codex-managed";

/// The content of that file, written compact.
struct ManagedInstallMetadata {
    std::uint32_t schema = 0;
    std::string identity;
    std::string version;
    std::string arch;
    /// The launcher, relative to the root.
    std::string entry;
    std::string source_sha256;
    bool install_complete = false;
    /// "flatten-v1": the package's app folder is the root. "package-v1": the package lies there as it came.
    std::string layout;
    std::string entry_sha256;
    std::optional<std::string> active_install_kind;
    /// Whether the copy needs "--no-sandbox". Until that is known it gets it.
    std::optional<bool> no_sandbox;

    void describe(Fields& fields) {
        fields.required("schema", schema);
        fields.required("identity", identity);
        fields.required("version", version);
        fields.required("arch", arch);
        fields.required("entry", entry);
        fields.required("sourceSha256", source_sha256);
        fields.required("installComplete", install_complete);
        fields.required("layout", layout);
        fields.required("entrySha256", entry_sha256);
        fields.optional("activeInstallKind", active_install_kind);
        fields.optional("noSandbox", no_sandbox);
    }
};

/// What localization reads of the same file.
struct ManagedMarker {
    std::uint32_t schema = 0;
    std::string identity;
    std::string version;
    std::string entry;
    std::string entry_sha256;
    bool install_complete = false;

    void describe(Fields& fields) {
        fields.required("schema", schema);
        fields.required("identity", identity);
        fields.required("version", version);
        fields.required("entry", entry);
        fields.required("entrySha256", entry_sha256);
        fields.required("installComplete", install_complete);
    }
};

/// The metadata in that root, unchecked.
Result<ManagedInstallMetadata> read_managed_metadata(const Path& root);
/// The metadata of a copy that is complete and agrees with its manifest. Digests are checked for their form only.
Result<ManagedInstallMetadata> read_verified_managed_metadata(const Path& root);

/// Remembers whether the copy needs "--no-sandbox". A failure does not concern the install and goes to stderr.
void record_portable_launch_form(const Path& root, bool no_sandbox);

} // namespace helmwise
