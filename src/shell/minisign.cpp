/*
 * Checks a file against a Minisign signature with Ed25519. MinisignSignature::read decodes both
 * texts, requires that their key ids agree and verifies the trusted comment. What it stores is
 * then used by verify to check the file's content. The constructor is private, so a signature
 * object starts from a successful read.
 */
#include "shell/minisign.h"

#include "base/cleanup.h"
#include "base/digest.h"
#include "base/encoding.h"
#include "base/text.h"
#include "platform/files.h"

#include <openssl/err.h>
#include <openssl/evp.h>

namespace helmwise {
namespace {

constexpr std::size_t public_key_size = 32;
constexpr std::size_t signature_size = 64;

/// The second line of both files: two bytes of algorithm, eight of key id, and the key or the signature.
struct KeyLine {
    std::string algorithm;
    std::string key_id;
    std::string value;
};

// The decoded line must be exactly 10 bytes longer than its value, which makes 42 bytes for a key
// and 74 for a signature. Anything else, a missing second line included, gives nothing, so the
// fixed offsets below stay in range.
std::optional<KeyLine> read_key_line(const std::vector<std::string_view>& lines, std::size_t value_size) {
    const auto bytes = lines.size() < 2 ? std::nullopt : from_base64(lines[1]);
    if (!bytes || bytes->size() != 10 + value_size)
        return std::nullopt;
    return KeyLine{bytes->substr(0, 2), bytes->substr(2, 8), bytes->substr(10)};
}

bool is_ed25519_signature(std::string_view signature, std::string_view message, std::string_view public_key) {
    const auto bytes = [](std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); };
    const Owned<EVP_PKEY, EVP_PKEY_free> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(public_key), public_key.size()));
    const Owned<EVP_MD_CTX, EVP_MD_CTX_free> context(EVP_MD_CTX_new());
    // Runs on every way out, so a failed check leaves no entries in the thread's OpenSSL error
    // queue for later calls to find.
    const Cleanup forget_errors(ERR_clear_error);
    // The digest argument is null because Ed25519 does its own hashing. Only a result of 1 means
    // success; OpenSSL reports failures as zero or negative values.
    return key && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(context.get(), bytes(signature), signature.size(), bytes(message), message.size()) == 1;
}

IoResult<std::string> blake2b_of(const Path& path) {
    auto file = TRY(platform::File::open(path, platform::File::Mode::read));
    Digest digest(Digest::Kind::blake2b512);
    // Hashing block by block avoids holding a whole installer in memory.
    TRY(file.read_blocks([&](std::string_view block) { digest.update(block); }));
    return digest.finish();
}

} // namespace

Result<MinisignSignature> MinisignSignature::read(std::string_view signature_file, std::string_view public_key_file) {
    const auto key_text = from_base64(trim(public_key_file)).value_or("");
    const auto key = read_key_line(split_lines(key_text), public_key_size);
    if (!key || key->algorithm != "Ed")
        return fail("公钥的格式无效。");

    constexpr std::string_view comment_prefix = "trusted comment: ";
    // Bad Base64 becomes an empty text, which fails below as an invalid format. The text needs a
    // variable of its own because the lines are views into it.
    const auto text = from_base64(trim(signature_file)).value_or("");
    const auto lines = split_lines(text);
    const auto signature = read_key_line(lines, signature_size);
    if (!signature || !is_one_of(signature->algorithm, {"ED", "Ed"}) || lines.size() < 4 ||
        !lines[2].starts_with(comment_prefix))
        return fail("签名的格式无效。");
    if (signature->key_id != key->key_id)
        return fail("签名来自另一把密钥。");
    // The signature on the fourth line covers the 64 raw bytes of the first signature followed by
    // the comment without its prefix.
    const auto commented = signature->value + std::string(lines[2].substr(comment_prefix.size()));
    if (!is_ed25519_signature(from_base64(lines[3]).value_or(""), commented, key->value))
        return fail("签名的可信注释未通过验证。");

    MinisignSignature result;
    result.public_key_ = key->value;
    result.signature_ = signature->value;
    result.signs_digest_ = signature->algorithm == "ED";
    return result;
}

Result<> MinisignSignature::verify(const Path& file) const {
    const auto message = TRY(signs_digest_ ? blake2b_of(file) : platform::read_file(file));
    if (!is_ed25519_signature(signature_, message, public_key_))
        return fail("文件内容与签名不符。");
    return {};
}

} // namespace helmwise
