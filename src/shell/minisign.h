#pragma once

#include "base/path.h"
#include "base/result.h"

#include <string>

namespace helmwise {

/// A Minisign signature whose key id and trusted comment have been verified against a public key.
class MinisignSignature {
public:
    /// Each argument is the Base64 of the file that Minisign writes.
    static Result<MinisignSignature> read(std::string_view signature_file, std::string_view public_key_file);

    /// Whether it was made for exactly this content.
    Result<> verify(const Path& file) const;

private:
    MinisignSignature() = default;

    std::string public_key_;
    std::string signature_;
    /// Of the file's BLAKE2b digest, and not, as in the old format, of the file itself.
    bool signs_digest_ = true;
};

} // namespace helmwise
