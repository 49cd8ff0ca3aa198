#include "base/encoding.h"

#include "base/text.h"

#include <fmt/format.h>
#include <openssl/evp.h>

namespace helmwise {
namespace {

const unsigned char* unsigned_bytes(std::string_view bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

unsigned char* unsigned_buffer(std::string& buffer) {
    return reinterpret_cast<unsigned char*>(buffer.data());
}

} // namespace

std::string to_hex(std::string_view bytes) {
    return fmt::format("{:02x}", fmt::join(std::span(unsigned_bytes(bytes), bytes.size()), ""));
}

bool is_hex(std::string_view text, std::size_t digits) {
    return text.size() == digits && text.find_first_not_of("0123456789abcdefABCDEF") == text.npos;
}

std::string to_base64(std::string_view bytes) {
    std::string text((bytes.size() + 2) / 3 * 4, '\0');
    EVP_EncodeBlock(unsigned_buffer(text), unsigned_bytes(bytes), static_cast<int>(bytes.size()));
    return text;
}

std::string to_base64url(std::string_view bytes) {
    return replace_all(replace_all(strip_end(to_base64(bytes), "="), "+", "-"), "/", "_");
}

std::optional<std::string> from_base64(std::string_view text) {
    auto digits = replace_all(replace_all(strip_end(text, "="), "-", "+"), "_", "/");
    if (!is_alphanumeric_or(digits, "+/") || digits.size() % 4 == 1)
        return std::nullopt;
    const auto size = digits.size() * 3 / 4;
    digits.resize((digits.size() + 3) / 4 * 4, '=');
    std::string bytes(digits.size() / 4 * 3, '\0');
    if (EVP_DecodeBlock(unsigned_buffer(bytes), unsigned_bytes(digits), static_cast<int>(digits.size())) < 0)
        return std::nullopt;
    bytes.resize(size);
    return bytes;
}

std::string percent_encode(std::string_view bytes, std::string_view kept) {
    std::string text;
    for (const char& byte : bytes) {
        if (is_alphanumeric_or({&byte, 1}, kept))
            text += byte;
        else
            text += fmt::format("%{:02X}", static_cast<unsigned char>(byte));
    }
    return text;
}

std::string percent_decode(std::string_view text) {
    std::string bytes;
    while (!text.empty()) {
        const bool escape = text.size() >= 3 && text[0] == '%' && text[1] != '+';
        const auto byte = escape ? parse_integer<unsigned char>(text.substr(1, 2), 16) : std::nullopt;
        bytes += byte ? static_cast<char>(*byte) : text[0];
        text.remove_prefix(byte ? 3 : 1);
    }
    return bytes;
}

} // namespace helmwise
