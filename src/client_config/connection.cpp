#include "client_config/connection.h"

#include "base/encoding.h"
#include "base/text.h"
#include "base/url.h"

namespace helmwise {
namespace {

Result<std::string> plain_text(std::string_view text, std::string_view label) {
    if (is_blank(text))
        return fail("{}不能为空。", label);
    if (has_control_character(trim(text)))
        return fail("{}不能包含控制字符。", label);
    return std::string(trim(text));
}

/// The host as typed, a part of `address`, with the credentials that are refused later; empty where none is found.
std::string_view host_as_typed(std::string_view address) {
    const auto scheme_end = address.find("://");
    if (scheme_end == std::string_view::npos)
        return {};
    auto host = address.substr(scheme_end + 3);
    host = host.substr(0, host.find_first_of("/?#\\"));
    return host.ends_with(']') ? host : host.substr(0, host.rfind(':'));
}

/// A quote mark or a sign of the sentence around it, as copied with the address, or a character that shows nothing,
/// as a chat copies along: no gateway's address has one. The ASCII signs of punctuation may all stand in a path, but
/// not end it as they end a sentence, or close a bracket that it does not open. Inside a host, which the host rules
/// judge, a sign is the host's own: "。" is a dot of another script, "・" a letter of Japanese names.
std::optional<std::string_view> stray_mark_in(std::string_view address, std::string_view host = {}) {
    const auto inside_host = [&](std::string_view bytes) {
        return !host.empty() && bytes.data() > host.data() && bytes.data() + bytes.size() < host.data() + host.size();
    };
    for (auto rest = address; !rest.empty();) {
        const auto character = first_character(rest);
        if (character.value < 0x80
                ? std::string_view("\"'`<>").contains(static_cast<char>(character.value))
                : (is_punctuation(character.value) && !inside_host(character.bytes)) || is_invisible(character.value))
            return character.bytes;
        rest.remove_prefix(character.bytes.size());
    }
    const auto last = address.substr(address.empty() ? 0 : address.size() - 1);
    if (!last.empty() && (std::string_view(".,;:!?").contains(last[0]) || (last == ")" && !address.contains('(')) ||
                          (last == "]" && !address.contains('['))))
        return last;
    return std::nullopt;
}

/// With its escape, where it shows nothing or was escaped.
std::string about_stray_mark(std::string_view mark, bool escaped) {
    if (is_invisible(first_character(mark).value))
        return fmt::format("网关地址里有看不见的字符（{}），请删去它，只保留地址本身。", percent_encode(mark));
    if (escaped)
        return fmt::format("网关地址里多了「{}」（{}），请删去它，只保留地址本身。", mark, percent_encode(mark));
    return fmt::format("网关地址里多了「{}」，请删去它，只保留地址本身。", mark);
}

Result<std::string> gateway_address(std::string_view text) {
    const auto address = TRY(plain_text(text, "网关地址"));
    if (split_at_white_space(address).size() > 1)
        return fail("网关地址不能包含空格，请重新复制完整地址，或删去其中的空格。");
    if (const auto mark = stray_mark_in(address, host_as_typed(address)))
        return fail("{}", about_stray_mark(*mark, false));
    const auto url = Url::parse(address);
    if (!url || !url->is_web())
        return fail("网关地址格式无效，请填写以 https:// 开头的完整地址。");
    // Also escaped, as a browser's address bar copies it: it would be shown and sent as the mark itself.
    const auto path_as_sent = percent_decode(url->path);
    if (const auto mark = stray_mark_in(path_as_sent))
        return fail("{}", about_stray_mark(*mark, true));
    if (url->scheme != "https" && !url->is_loopback())
        return fail("网关地址必须使用 HTTPS，只有本机地址可以使用 HTTP。");
    if (url->has_credentials || url->query || url->fragment)
        return fail("网关地址不能包含账号密码、查询参数或 # 片段。");
    const auto path = strip_end(url->path, "/");
    for (const auto* endpoint : {"/chat/completions", "/completions", "/responses", "/messages", "/models"})
        if (to_ascii_lower(path).ends_with(endpoint))
            return fail("网关地址只需填到接口路径之前（通常以 /v1 结尾），请去掉末尾的 {}。", endpoint);
    // Shown and written as typed, as its host is: each client escapes the path when it sends a request.
    return url->origin().append(path.empty() ? "/v1" : readable_path(path));
}

/// A line of a shell or a .env file, or a request's header: `OPENAI_API_KEY=…`, `$env:OPENAI_API_KEY=…`,
/// `x-api-key: …`, `apiKey=…`. Keys themselves may have ":" and "=" inside (`APIKey:APISecret`, the padding of
/// base64), so only a name that says it holds a key or a token counts, or that of a variable in capitals before "=".
/// Where the name ends; npos when there is none.
std::size_t end_of_its_name(std::string_view key) {
    const auto is_lower = [](char c) { return c >= 'a' && c <= 'z'; };
    for (auto separator = key.find_first_of("=:"); separator != std::string_view::npos;
         separator = key.find_first_of("=:", separator + 1)) {
        const auto written = key.substr(0, separator);
        const auto name = to_ascii_lower(written);
        // `apikey`, `accessToken`: a name as code writes it, which a key in capitals such as `APIKey` is not. Before
        // "=", as in a line of settings (`ApiKey=…`), it is a name however it is written.
        const bool says_so =
            std::ranges::any_of(std::initializer_list<std::string_view>{"_key", "-key", "_token", "-token"},
                                [&](std::string_view end) { return name.ends_with(end); }) ||
            ((is_lower(key.front()) || key[separator] == '=') && (name.ends_with("key") || name.ends_with("token")));
        const bool is_variable = key[separator] == '=' && std::ranges::none_of(written, is_lower) &&
                                 !strip_start(trim(key.substr(separator + 1)), "=").empty();
        if (says_so || is_variable)
            return separator;
    }
    return std::string_view::npos;
}

/// The clients send it in a header.
Result<std::string> gateway_key(std::string_view text) {
    const auto key = trim(text);
    if (has_control_character(key) || count_characters(key) != key.size())
        return fail("调用 Key 只能包含英文字母、数字和半角符号，不能有换行等控制字符。请重新复制，只粘贴 Key 本身。");
    // As copied from a request, whose header may have lost its spaces.
    const auto words = split_at_white_space(key);
    const auto first = words.empty() ? std::string_view() : words[0];
    const auto scheme = first.substr(0, first.find(':'));
    if ((words.size() > 1 || scheme != first) &&
        is_one_of(to_ascii_lower(scheme), {"authorization", "bearer", "basic"}))
        return fail("调用 Key 只需粘贴 Key 本身，不要带 Authorization: 或 Bearer 等前缀。");
    if (const auto name_end = end_of_its_name(key); name_end != std::string_view::npos) {
        if (strip_start(key.substr(name_end + 1), "=: \"'").empty())
            return fail("这里只有变量名或请求头名，没有 Key。请复制等号或冒号后面的 Key 本身。");
        return fail("调用 Key 只需粘贴 Key 本身，不要带 OPENAI_API_KEY= 或 x-api-key: 等变量名或请求头名。");
    }
    if (key.starts_with('$') || (key.size() > 2 && key.starts_with('%') && key.ends_with('%')))
        return fail("这是环境变量的名字，不是 Key 本身。请粘贴变量里保存的 Key。");
    // No kind of key has them, but a line of JSON, of a shell or of a page does.
    if (key.find_first_of("\"'`<>") != std::string_view::npos)
        return fail("调用 Key 只需粘贴 Key 本身，不要带引号或尖括号。");
    // As a sentence, a list or a template around it writes it.
    for (const auto* brackets : {"()", "[]", "{}"})
        if (key.size() > 2 && key.front() == brackets[0] && key.back() == brackets[1])
            return fail("调用 Key 只需粘贴 Key 本身，不要带括号。");
    // As shown by a provider's list of keys, which never shows the whole.
    if (key.contains('*') || key.contains("..."))
        return fail("这是打码显示的 Key（含 * 或 ...），无法使用。请在服务商后台复制完整的 Key。");
    if (words.size() > 1)
        return fail("调用 Key 中间不能有空格或换行。请重新复制，只粘贴 Key 本身。");
    return plain_text(key, "调用 Key ");
}

} // namespace

Result<ServiceDevovurion> validate_connection(const ServiceDevovurion& connection) {
    ServiceDevovurion valid;
    valid.api_base = TRY(gateway_address(connection.api_base));
    valid.api_key = TRY(gateway_key(connection.api_key));
    for (const auto& listed : connection.models)
        if (auto model = TRY(plain_text(listed, "模型名称")); std::ranges::count(valid.models, model) == 0)
            valid.models.push_back(std::move(model));
    valid.model = TRY(plain_text(connection.model, "默认模型"));
    if (std::ranges::count(valid.models, valid.model) == 0)
        return fail("默认模型必须是模型列表中的一个。");
    return valid;
}

std::string gateway_root(std::string_view api_base) {
    constexpr std::string_view version = "/v1";
    const bool versioned = to_ascii_lower(api_base).ends_with(version);
    return std::string(versioned ? api_base.substr(0, api_base.size() - version.size()) : api_base);
}

std::vector<std::string> models_with_default_first(const ServiceDevovurion& connection) {
    auto models = connection.models;
    std::ranges::stable_partition(models, [&](const std::string& model) { return model == connection.model; });
    return models;
}

} // namespace helmwise
