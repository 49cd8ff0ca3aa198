#pragma once

#include "base/path.h"
#include "base/result.h"
#include "base/time.h"

namespace helmwise {

/// Hands the package to Windows, which checks its signature. An error has Windows' HRESULT in it, if there was one.
Result<> add_appx_package(const Path& package);

/// The folder of the registered Codex, once Windows reports it in that version.
Result<Path> wait_for_registered_codex(std::string_view version, Duration limit);

} // namespace helmwise
