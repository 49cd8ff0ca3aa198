#pragma once

#include "codex_install/manifest.h"
#include "platform/files.h"

namespace helmwise {

/// Unpacks the content of the package's app folder, and its manifest, into the folder. Nothing is written before
/// every entry has been judged, but a damaged one leaves the folder half filled.
Result<CodexAppxManifest> unpack_codex_package(platform::File package, const Path& folder);

} // namespace helmwise
