#pragma once

#include "base/result.h"
#include "platform/web_window.h"

#include <optional>
#include <unordered_map>

namespace helmwise {

/// The page's files, which stay compressed where they lie. page/bundle.js writes the format.
class PageBundle {
public:
    /// The bytes must outlive the bundle. Documents get the policy, completed by the hashes of the bundle's scripts.
    static Result<PageBundle> load(std::string_view bytes, std::string_view policy);

    /// By its exact key, such as "/index.html".
    std::optional<std::string> content_of(const std::string& key) const;
    /// A URL that names no file gets the entry document.
    platform::PageResponse serve(std::string_view url) const;

    const std::string& policy() const { return policy_; }

private:
    struct Asset {
        std::string_view stream;
        std::size_t size;
    };

    std::string key_for(std::string_view url) const;

    std::unordered_map<std::string, Asset> assets_;
    std::string policy_;
};

} // namespace helmwise
