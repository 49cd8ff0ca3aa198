#pragma once

#include "base/path.h"

#include <optional>
#include <string>
#include <vector>

namespace helmwise {

/// A name from an archive, a manifest or a marker that stays below whatever folder it is joined to. It is judged as
/// text, by Windows' rules on every system; links on the disk are not its business.
class RelativePath {
public:
    /// Either slash separates. Repeated and final separators and an inner "." are dropped. Refused are the empty text,
    /// a root, a drive, a leading ".", "..", and any component that Windows would not store under that very name:
    /// a device such as "nul.txt", one with ":" or another reserved character, one that ends in a dot or a blank.
    static std::optional<RelativePath> parse(std::string_view text);

    /// At least one.
    const std::vector<std::string>& components() const { return components_; }
    const std::string& file_name() const { return components_.back(); }
    /// With forward slashes.
    std::string text() const;
    Path below(Path folder) const;

    /// The text as Windows compares file names: two paths that fold alike are one file there.
    std::string folded_text() const;

    /// Case counts.
    bool operator==(const RelativePath&) const = default;

private:
    RelativePath() = default;

    std::vector<std::string> components_;
};

} // namespace helmwise
