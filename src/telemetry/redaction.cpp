/*
 * Removes what could reveal a secret, a person or a place from an event's texts before they are
 * stored. redact_text first tests the line as a whole, where one hit replaces all of it, and only
 * then looks at single tokens. sanitize_event applies this field by field together with length
 * limits; append_outbox_event runs it on each event it queues.
 */
#include "telemetry/redaction.h"

#include "base/text.h"

namespace helmwise {
namespace {

constexpr std::size_t max_examined_characters = 4000;
constexpr std::size_t max_message_characters = 500;
constexpr std::size_t shortest_key = 32;

/// Inside longer words too, so "token" stands for "access_token" as well.
bool has_redaction_word(std::string_view line) {
    // The line is lowered first, so the words in this list must be lower case. Matching inside
    // words is broad: "sk-" also hits "task-1", and the whole line goes.
    return contains_any(to_ascii_lower(line),
                        {"authorization", "bearer", "api_key", "apikey", "cookie", "password", "secret", "sk-", "token",
                         "request body", "response body", "prompt:", "prompt=", "messages:", "messages=", "兑换码",
                         "验证码", "密码", "密钥"});
}

bool starts_like_a_path(std::string_view token) {
    // Opening quotes and brackets are taken off, so a quoted or bracketed path is still seen as
    // one.
    token = strip_start(token, R"("'([{,;)");
    return token.starts_with('/') || token.starts_with('\\') || token.starts_with("~/");
}

bool has_location(std::string line) {
    // Our own messages put no blank between their punctuation and a path.
    for (const auto* mark : {"：", "；", "，", "（", "“", "「"})
        line = replace_all(line, mark, " ");
    return contains_any(line, {":/", ":\\"}) || std::ranges::any_of(split_at_white_space(line), starts_like_a_path);
}

std::string redact_token(std::string_view token) {
    std::size_t run = 0;
    for (const char c : token) {
        // Counts letters and digits in a row; any other character starts the count anew. A run of
        // 31 passes, while the 32nd character replaces the whole token.
        run = is_ascii_letter(c) || is_ascii_digit(c) ? run + 1 : 0;
        if (c == '@' || run == shortest_key)
            return "[redacted]";
    }
    return std::string(token);
}

void limit(std::string& text, std::size_t characters) {
    // Control characters go before the cut, so they use up none of the limit.
    text = take_characters(without_control_characters(text), characters);
}

void limit(std::optional<std::string>& text, std::size_t characters) {
    if (text)
        limit(*text, characters);
}

void redact_and_limit(std::string& text, std::size_t characters) {
    text = redact_text(text);
    limit(text, characters);
}

void redact_and_limit(std::optional<std::string>& text, std::size_t characters) {
    if (text)
        redact_and_limit(*text, characters);
}

} // namespace

std::string redact_text(std::string_view text) {
    // Up to 4000 characters are examined though at most 500 are kept, so a hit at character 900
    // still hides the whole line.
    const auto line = take_characters(text.substr(0, text.find('\n')), max_examined_characters);
    // The order decides the marker: a line with both a listed word and a brace gets "[redacted]".
    if (has_redaction_word(line))
        return "[redacted]";
    if (contains_any(line, {"{", "}"}))
        return "[redacted structured content]";
    if (has_location(std::string(line)))
        return "[redacted location]";

    std::vector<std::string> tokens;
    // Tokens are joined again with single blanks, so longer white space shrinks to one.
    std::ranges::transform(split_at_white_space(line), std::back_inserter(tokens), redact_token);
    return std::string(take_characters(join(tokens, " "), max_message_characters));
}

std::string normalize_path_kind(std::string_view text) {
    // Lets the function's own results through unchanged. Without this, a second pass would turn
    // "none", "asar" and "package" into "other".
    if (is_one_of(text, {"asar", "none", "other", "package", "portable"}))
        return std::string(text);
    // The endings are tested before the word, so "portable/app.asar" gives "asar".
    const auto lowered = to_ascii_lower(text);
    if (lowered.ends_with(".asar"))
        return "asar";
    if (lowered.ends_with(".msix") || lowered.ends_with(".msixbundle"))
        return "package";
    if (lowered.contains("portable"))
        return "portable";
    return text.empty() ? "none" : "other";
}

TelemetryEvent sanitize_event(TelemetryEvent event) {
    // Redaction would take an id for a key.
    limit(event.id, 80);
    limit(event.session_id, 64);
    limit(event.operation, 80);
    redact_and_limit(event.app_version, 40);
    redact_and_limit(event.codex_version, 40);
    redact_and_limit(event.stage, 40);
    redact_and_limit(event.outcome, 20);
    redact_and_limit(event.error_code, 80);
    redact_and_limit(event.install_method, 30);
    redact_and_limit(event.os_arch, 20);
    redact_and_limit(event.error_message, max_message_characters);
    redact_and_limit(event.source, 20);
    event.path_kind = event.path_kind.transform(normalize_path_kind);
    // A diagnostic for which the normalising yields nothing is dropped from the event.
    event.diagnostic = event.diagnostic.and_then(normalize_localization_diagnostic);
    return event;
}

} // namespace helmwise
