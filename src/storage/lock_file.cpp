#include "storage/lock_file.h"

namespace helmwise {
namespace {

using platform::File;

IoResult<File> open_for_locking(const Path& path) {
    TRY(platform::create_folders(path.parent_path()));
    return File::open(path, File::Mode::lock);
}

} // namespace

IoResult<File> open_lock_file(const Path& path) {
    auto file = TRY(open_for_locking(path));
    TRY(file.lock());
    return file;
}

IoResult<std::optional<File>> try_lock_file(const Path& path) {
    auto file = TRY(open_for_locking(path));
    if (!TRY(file.try_lock()))
        return std::nullopt;
    return file;
}

} // namespace helmwise
