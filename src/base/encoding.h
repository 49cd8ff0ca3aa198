#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace helmwise {

/// Lower-case.
std::string to_hex(std::string_view bytes);
/// Whether the text is exactly that many hexadecimal digits, of either case.
bool is_hex(std::string_view text, std::size_t digits);

/// The standard alphabet, padded.
std::string to_base64(std::string_view bytes);
/// The URL-safe alphabet, not padded.
std::string to_base64url(std::string_view bytes);
/// Takes either alphabet, with or without padding.
std::optional<std::string> from_base64(std::string_view text);

/// Escapes every byte but ASCII letters, digits and those of `kept`.
std::string percent_encode(std::string_view bytes, std::string_view kept = "-._~");
/// A "%" that starts no escape stands for itself. The result need not be UTF-8.
std::string percent_decode(std::string_view text);

} // namespace helmwise
