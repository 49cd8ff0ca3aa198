#pragma once

#include "platform/files.h"

#include <utility>

namespace helmwise {

/// A file or folder that is removed, with all in it, when this object goes. It need not exist yet.
class TemporaryPath {
public:
    explicit TemporaryPath(Path path) : path_(std::move(path)) {}
    TemporaryPath(TemporaryPath&& other) noexcept : path_(other.path_), kept_(std::exchange(other.kept_, true)) {}
    ~TemporaryPath() {
        if (!kept_)
            std::ignore = platform::remove_tree(path_);
    }

    const Path& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    Path path_;
    bool kept_ = false;
};

} // namespace helmwise
