#include "base/text.h"

#include <utf8proc.h>

namespace helmwise {
namespace {

constexpr char32_t replacement_character = U'\uFFFD';

void for_each_character(std::string_view text, auto visit) {
    while (!text.empty()) {
        const auto character = first_character(text);
        visit(character);
        text.remove_prefix(character.bytes.size());
    }
}

void append_character(std::string& text, char32_t character) {
    utf8proc_uint8_t bytes[4];
    text.append(bytes, bytes + utf8proc_encode_char(static_cast<utf8proc_int32_t>(character), bytes));
}

bool is_continuation(char byte) {
    return (byte & 0xC0) == 0x80;
}

/// How many bytes one U+FFFD stands for: a lead byte with the continuation bytes that it announced and got.
std::size_t invalid_sequence_size(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    const std::size_t longest = lead > 0xF4 ? 1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    std::size_t size = 1;
    while (size < std::min(longest, text.size()) && is_continuation(text[size]))
        ++size;
    return size;
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool is_valid_utf8(std::string_view bytes) {
    return decode_utf8_lossy(bytes) == bytes;
}

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string text;
    for_each_character(bytes, [&](Character character) { append_character(text, character.value); });
    return text;
}

std::string utf16_to_utf8(std::u16string_view text) {
    const auto is_high = [](char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    const auto is_low = [](char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t character = text[i];
        if (is_high(character) && i + 1 < text.size() && is_low(text[i + 1]))
            character = 0x10000 + ((character - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (is_high(character) || is_low(character))
            character = replacement_character;
        append_character(result, character);
    }
    return result;
}

std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string result;
    for_each_character(text, [&](Character character) {
        if (character.value < 0x10000) {
            result += static_cast<char16_t>(character.value);
        } else {
            result += static_cast<char16_t>(0xD800 + ((character.value - 0x10000) >> 10));
            result += static_cast<char16_t>(0xDC00 + (character.value & 0x3FF));
        }
    });
    return result;
}

std::string_view without_bom(std::string_view text) {
    return text.starts_with(utf8_bom) ? text.substr(utf8_bom.size()) : text;
}

Character first_character(std::string_view text) {
    utf8proc_int32_t value = 0;
    const auto size =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), std::ssize(text), &value);
    if (size <= 0)
        return {replacement_character, text.substr(0, invalid_sequence_size(text))};
    return {static_cast<char32_t>(value), text.substr(0, static_cast<std::size_t>(size))};
}

std::size_t count_characters(std::string_view text) {
    std::size_t count = 0;
    for_each_character(text, [&](Character) { ++count; });
    return count;
}

std::string_view take_characters(std::string_view text, std::size_t count) {
    std::size_t size = 0;
    for (; count > 0 && size < text.size(); --count)
        size += first_character(text.substr(size)).bytes.size();
    return text.substr(0, size);
}

bool is_white_space(char32_t character) {
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(character));
    return (character >= U'\t' && character <= U'\r') || character == 0x85 || category == UTF8PROC_CATEGORY_ZS ||
           category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
}

bool is_punctuation(char32_t character) {
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(character));
    return category >= UTF8PROC_CATEGORY_PC && category <= UTF8PROC_CATEGORY_PO;
}

std::string_view trim(std::string_view text) {
    return trim_end(trim_start(text));
}

std::string_view trim_start(std::string_view text) {
    while (!text.empty() && is_white_space(first_character(text).value))
        text.remove_prefix(first_character(text).bytes.size());
    return text;
}

std::string_view trim_end(std::string_view text) {
    std::size_t kept = 0;
    for_each_character(text, [&](Character character) {
        if (!is_white_space(character.value))
            kept = static_cast<std::size_t>(character.bytes.end() - text.begin());
    });
    return text.substr(0, kept);
}

bool is_blank(std::string_view text) {
    return trim_start(text).empty();
}

std::optional<std::string> non_blank(std::string_view text) {
    if (is_blank(text))
        return std::nullopt;
    return std::string(trim(text));
}

std::string_view strip_start(std::string_view text, std::string_view bytes) {
    return text.substr(std::min(text.find_first_not_of(bytes), text.size()));
}

std::string_view strip_end(std::string_view text, std::string_view bytes) {
    return text.substr(0, text.find_last_not_of(bytes) + 1);
}

bool has_control_character(std::string_view text) {
    bool found = false;
    for_each_character(text, [&](Character character) {
        found |= utf8proc_category(static_cast<utf8proc_int32_t>(character.value)) == UTF8PROC_CATEGORY_CC;
    });
    return found;
}

bool is_invisible(char32_t character) {
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(character));
    return is_white_space(character) || category == UTF8PROC_CATEGORY_CC || category == UTF8PROC_CATEGORY_CF;
}

std::string without_control_characters(std::string_view text) {
    std::string result;
    for_each_character(text, [&](Character character) {
        if (!has_control_character(character.bytes))
            result += character.bytes;
    });
    return result;
}

std::string to_lower(std::string_view text) {
    std::string result;
    for_each_character(text, [&](Character character) {
        append_character(result,
                         static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(character.value))));
    });
    return result;
}

std::string to_file_name_case(std::string_view text) {
    std::string result;
    for_each_character(text, [&](Character character) {
        // The file system's table has one entry per UTF-16 unit, so it leaves the other planes alone.
        if (character.value > 0xFFFF)
            result += character.bytes;
        else
            append_character(result,
                             static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(character.value))));
    });
    return result;
}

std::string to_ascii_lower(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), ascii_lower);
    return result;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, ascii_lower, ascii_lower);
}

bool is_alphanumeric_or(std::string_view text, std::string_view others) {
    return std::ranges::all_of(text,
                               [&](char c) { return is_ascii_letter(c) || is_ascii_digit(c) || others.contains(c); });
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles) {
    return std::ranges::any_of(needles, [&](std::string_view needle) { return text.contains(needle); });
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    while (const auto halves = split_once(text, from)) {
        result.append(halves->first).append(to);
        text = halves->second;
    }
    return result.append(text);
}

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    while (const auto halves = split_once(text, separator)) {
        pieces.push_back(halves->first);
        text = halves->second;
    }
    pieces.push_back(text);
    return pieces;
}

std::optional<std::pair<std::string_view, std::string_view>> split_once(std::string_view text,
                                                                        std::string_view separator) {
    const auto at = text.find(separator);
    if (at == text.npos || separator.empty())
        return std::nullopt;
    return std::pair(text.substr(0, at), text.substr(at + separator.size()));
}

std::vector<std::string_view> split_at_white_space(std::string_view text) {
    std::vector<std::string_view> words;
    for (text = trim_start(text); !text.empty(); text = trim_start(text.substr(words.back().size()))) {
        auto rest = text;
        while (!rest.empty() && !is_white_space(first_character(rest).value))
            rest.remove_prefix(first_character(rest).bytes.size());
        words.emplace_back(text.begin(), rest.begin());
    }
    return words;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    auto lines = split(text, "\n");
    if (lines.back().empty())
        lines.pop_back();
    for (auto& line : lines)
        if (line.ends_with('\r'))
            line.remove_suffix(1);
    return lines;
}

std::string join(std::span<const std::string> pieces, std::string_view separator) {
    std::string result;
    for (const auto& piece : pieces)
        result.append(&piece == pieces.data() ? "" : separator).append(piece);
    return result;
}

} // namespace helmwise
