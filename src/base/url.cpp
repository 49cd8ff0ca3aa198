/*
 * Takes URLs apart as a browser would, by cleaning the text first and leaving the splitting to
 * curl. Url::parse finds the scheme and then chooses: a URL with a host goes through
 * parse_with_host, and the others keep what follows the colon as their path. Url::resolve lets
 * curl join a reference to this URL and sends the outcome through Url::parse again, so that a
 * resolved URL passes the same checks. readable_path stands apart and only prepares a path for
 * display.
 */
#include "base/url.h"

#include "base/cleanup.h"
#include "base/encoding.h"
#include "base/text.h"

#include <curl/curl.h>
#include <fmt/format.h>

namespace helmwise {
namespace {

using CurlUrl = Owned<CURLU, curl_url_cleanup>;

/// A browser ignores controls and spaces at both ends, and tabs and line breaks anywhere.
std::string without_ignored_bytes(std::string_view text) {
    // Where char is signed, the bytes of a UTF-8 character are negative and would count as ignored
    // without the cast.
    const auto ignored = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && ignored(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && ignored(text.back()))
        text.remove_suffix(1);
    std::string result(text);
    std::erase_if(result, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    return result;
}

std::optional<std::string> scheme_of(std::string_view text) {
    const auto scheme = text.substr(0, text.find(':'));
    if (scheme.size() == text.size() || scheme.empty() || !is_ascii_letter(scheme[0]) ||
        !is_alphanumeric_or(scheme, "+-."))
        return std::nullopt;
    return to_ascii_lower(scheme);
}

/// Up to the query, a web URL's backslashes are slashes.
std::string with_forward_slashes(std::string_view text) {
    const auto end = std::min(text.find_first_of("?#"), text.size());
    return replace_all(text.substr(0, end), "\\", "/").append(text.substr(end));
}

/// curl refuses the spaces and controls that a browser escapes.
std::string escaped(std::string_view text) {
    // "%" is in the list so that an escape already in the text is not escaped again.
    return percent_encode(text, "!#$%&'()*+,-./:;=?@[\\]^_{|}~");
}

std::optional<std::string> part_of(const CurlUrl& url, CURLUPart part) {
    char* value = nullptr;
    if (curl_url_get(url.get(), part, &value, CURLU_NO_DEFAULT_PORT) != CURLUE_OK)
        return std::nullopt;
    return Owned<char, curl_free>(value).get();
}

CurlUrl curl_url_from(const std::string& text) {
    CurlUrl url(curl_url());
    // The flag admits schemes that curl itself cannot fetch.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return nullptr;
    return url;
}

// Refuses an empty host and one with a byte that could end or split it, such as "/" or "@". A host
// in brackets is left to curl's own reading of the address.
bool is_valid_host(std::string_view host) {
    return host.starts_with('[') || (!host.empty() && is_valid_utf8(host) && !has_control_character(host) &&
                                     host.find_first_of(" #%/:<>?@[\\]^|") == host.npos);
}

/// `rest` is what follows "scheme://".
std::optional<Url> parse_with_host(const std::string& scheme, std::string_view rest) {
    const auto authority = rest.substr(0, rest.find_first_of("/?#"));
    // The credentials end at the last "@", where curl would take the first.
    const auto credentials = authority.substr(0, authority.rfind('@') + 1);
    // For "u@x@host" the credentials are "u@x@" and curl gets "u%40x@host". Without an "@",
    // rfind() + 1 wraps to 0 and the credentials are empty; size() - 1 then wraps too, which
    // substr takes as "to the end" of nothing.
    const auto parts = curl_url_from(fmt::format(
        "{}://{}{}{}{}", scheme, percent_encode(credentials.substr(0, credentials.size() - 1), "%:-._~"),
        credentials.empty() ? "" : "@", authority.substr(credentials.size()), escaped(rest.substr(authority.size()))));
    // curl reads a C string and would stop at a NUL, taking only the start of the host for the
    // whole.
    if (!parts || authority.contains('\0'))
        return std::nullopt;

    const auto host = to_lower(part_of(parts, CURLUPART_HOST).value_or(""));
    // The lower-case host goes back into the handle before the URL is read from it, so that `text`
    // and `host` agree.
    if (!is_valid_host(host) || curl_url_set(parts.get(), CURLUPART_HOST, host.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    return Url{
        .text = part_of(parts, CURLUPART_URL).value_or(""),
        .scheme = scheme,
        .host = host,
        .port = parse_integer<std::uint16_t>(part_of(parts, CURLUPART_PORT).value_or("")),
        .has_credentials = !strip_end(credentials, ":@").empty(),
        .path = part_of(parts, CURLUPART_PATH).value_or("/"),
        .query = part_of(parts, CURLUPART_QUERY),
        .fragment = part_of(parts, CURLUPART_FRAGMENT),
    };
}

} // namespace

std::optional<Url> Url::parse(std::string_view input) {
    const auto text = without_ignored_bytes(input);
    const auto scheme = scheme_of(text);
    if (!scheme)
        return std::nullopt;

    const auto rest = std::string_view(text).substr(scheme->size() + 1);
    // However many slashes follow these schemes, the host comes next: "https:/a", "https:a" and
    // "https:\\a" all have the host "a".
    if (is_one_of(*scheme, {"http", "https", "ws", "wss", "ftp"}))
        return parse_with_host(*scheme, strip_start(with_forward_slashes(rest), "/"));
    if (*scheme != "file" && rest.starts_with("//") && rest.size() > 2 && rest[2] != '/')
        return parse_with_host(*scheme, rest.substr(2));
    return Url{.text = fmt::format("{}:{}", *scheme, rest), .scheme = *scheme, .path = std::string(rest)};
}

std::optional<Url> Url::resolve(std::string_view input) const {
    const auto reference = with_forward_slashes(without_ignored_bytes(input));
    if (scheme_of(reference))
        return parse(reference);
    // A reference such as "//host/x" takes over nothing but the scheme.
    if (reference.starts_with("//"))
        return parse(scheme + ":" + reference);

    // Setting a relative URL on a handle that already holds one makes curl resolve it against that
    // one.
    const auto url = curl_url_from(text);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, escaped(reference).c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    return parse(part_of(url, CURLUPART_URL).value_or(""));
}

bool Url::is_loopback() const {
    const auto is_octet = [](std::string_view part) { return parse_integer<std::uint8_t>(part).has_value(); };
    const auto parts = split(host, ".");
    return host == "localhost" || host == "[::1]" ||
           (parts.size() == 4 && parts[0] == "127" && std::ranges::all_of(parts, is_octet));
}

std::string Url::origin() const {
    return port ? fmt::format("{}://{}:{}", scheme, host, *port) : fmt::format("{}://{}", scheme, host);
}

bool is_https_url(std::string_view text) {
    const auto url = Url::parse(text);
    return url && url->scheme == "https";
}

std::string readable_path(std::string_view path) {
    const auto escaped_byte = [&](std::size_t at) {
        // A first digit from 8 up means a byte beyond ASCII; letters sort after digits, so A to F
        // pass as well. "%2F" and "%25" do not pass and stay escaped, as decoding them would
        // change what the path means.
        return path.substr(at, 1) == "%" && is_hex(path.substr(at + 1, 2), 2) && path[at + 1] >= '8';
    };
    std::string readable;
    for (std::size_t at = 0; at < path.size();) {
        auto end = at;
        while (escaped_byte(end))
            end += 3;
        if (end == at) {
            readable += path[at++];
            continue;
        }
        // Neighbouring escapes are decoded together because one character takes several:
        // "%E4%BD%A0" is the single character "你". If the bytes are not valid UTF-8 or one
        // character is invisible, the whole run stays as it was.
        const auto run = path.substr(at, end - at);
        const auto bytes = percent_decode(run);
        bool shown = is_valid_utf8(bytes);
        for (auto rest = std::string_view(bytes); shown && !rest.empty();) {
            const auto character = first_character(rest);
            shown = !is_invisible(character.value);
            rest.remove_prefix(character.bytes.size());
        }
        readable += shown ? bytes : std::string(run);
        at = end;
    }
    return readable;
}

} // namespace helmwise
