#pragma once

#include "base/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace helmwise {

/// As much of an XML document as a package manifest needs: elements and attributes, by their local names, whatever
/// their namespaces. Character data is not kept.
struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlElement> children;

    /// The root of a UTF-8 document nested at most 128 deep. A document type declaration is refused, so no entity
    /// is ever expanded or fetched.
    static Result<XmlElement> parse(std::string_view text);

    /// The first element of that name in document order, this one included; null when there is none.
    const XmlElement* find(std::string_view local_name) const;
    std::optional<std::string> attribute(std::string_view local_name) const;
};

} // namespace helmwise
