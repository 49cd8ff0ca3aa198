#pragma once

#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace helmwise {

/// A digest of bytes that arrive in pieces.
class Digest {
public:
    enum class Kind { sha256, blake2b512 };

    explicit Digest(Kind kind = Kind::sha256);

    void update(std::string_view bytes);
    /// The raw digest. Nothing may be added afterwards.
    std::string finish();

private:
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> context_;
};

std::string sha256(std::string_view bytes);
/// 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

} // namespace helmwise
