#include "base/digest.h"

#include "base/encoding.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace helmwise {
namespace {

// OpenSSL would otherwise tear itself down at exit, under the feet of running tasks.
[[maybe_unused]] const int openssl_stays = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);

void check(int status) {
    if (status != 1)
        throw std::runtime_error("digest failed");
}

} // namespace

Digest::Digest(Kind kind) : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    check(context_ && EVP_DigestInit(context_.get(), kind == Kind::sha256 ? EVP_sha256() : EVP_blake2b512()));
}

void Digest::update(std::string_view bytes) {
    check(EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()));
}

std::string Digest::finish() {
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    check(EVP_DigestFinal_ex(context_.get(), bytes, &size));
    return {bytes, bytes + size};
}

std::string sha256(std::string_view bytes) {
    Digest digest;
    digest.update(bytes);
    return digest.finish();
}

std::string sha256_hex(std::string_view bytes) {
    return to_hex(sha256(bytes));
}

} // namespace helmwise
