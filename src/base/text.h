#pragma once

#include <algorithm>
#include <charconv>
#include <concepts>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Text is UTF-8. Functions that return views point into their argument.
namespace helmwise {

inline constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

bool is_valid_utf8(std::string_view bytes);
/// Puts U+FFFD in the place of every invalid sequence.
std::string decode_utf8_lossy(std::string_view bytes);
std::string utf16_to_utf8(std::u16string_view text);
std::u16string utf8_to_utf16(std::string_view text);
std::string_view without_bom(std::string_view text);

/// One Unicode scalar value and the bytes that spell it. An invalid sequence reads as U+FFFD.
struct Character {
    char32_t value;
    std::string_view bytes;
};

/// The text must not be empty.
Character first_character(std::string_view text);
std::size_t count_characters(std::string_view text);
std::string_view take_characters(std::string_view text, std::size_t count);

/// The Unicode property White_Space.
bool is_white_space(char32_t character);
/// The Unicode categories of punctuation, such as "，" and "。".
bool is_punctuation(char32_t character);
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
bool is_blank(std::string_view text);
/// The trimmed text, or nothing when that is empty.
std::optional<std::string> non_blank(std::string_view text);
/// Removes every leading, or every trailing, byte that is one of `bytes`.
std::string_view strip_start(std::string_view text, std::string_view bytes);
std::string_view strip_end(std::string_view text, std::string_view bytes);

/// C0, DEL and C1.
bool has_control_character(std::string_view text);
/// White space, controls and format characters such as the marks of direction: what shows no glyph of its own.
bool is_invisible(char32_t character);
std::string without_control_characters(std::string_view text);

std::string to_lower(std::string_view text);
/// As Windows compares file names: each character of the Basic Multilingual Plane in its simple uppercase, with no
/// normalisation and no full folding ("ß" stays). Two names that come out alike are one file there.
std::string to_file_name_case(std::string_view text);
std::string to_ascii_lower(std::string_view text);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

constexpr bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

constexpr bool is_hex_digit(char c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/// Whether the text consists of ASCII letters, digits and bytes of `others`. True for the empty text.
bool is_alphanumeric_or(std::string_view text, std::string_view others);

inline bool is_one_of(std::string_view text, std::initializer_list<std::string_view> words) {
    return std::ranges::find(words, text) != words.end();
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles);
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

/// Keeps empty pieces, so there is always at least one.
std::vector<std::string_view> split(std::string_view text, std::string_view separator);
std::optional<std::pair<std::string_view, std::string_view>> split_once(std::string_view text,
                                                                        std::string_view separator);
/// What stands between runs of white space; no piece is empty.
std::vector<std::string_view> split_at_white_space(std::string_view text);
/// Without their LF or CRLF. A final line break starts no further line.
std::vector<std::string_view> split_lines(std::string_view text);
std::string join(std::span<const std::string> pieces, std::string_view separator);

/// The whole text as a number of that type, with an optional sign.
template <std::integral Integer>
std::optional<Integer> parse_integer(std::string_view text, int base = 10) {
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.remove_prefix(1);
    Integer value{};
    const auto [end, error] = std::from_chars(text.begin(), text.end(), value, base);
    return error == std::errc{} && end == text.end() ? std::optional(value) : std::nullopt;
}

} // namespace helmwise
