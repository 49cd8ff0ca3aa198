#include "net/proxy.h"

#include "base/text.h"

namespace helmwise {
namespace {

std::optional<std::string> first_variable(std::initializer_list<std::string_view> names) {
    for (const auto name : names)
        if (auto value = non_blank(platform::environment_text(name).value_or("")))
            return value;
    return std::nullopt;
}

/// "*" stands for any run of characters.
bool matches_pattern(std::string_view host, std::string_view pattern) {
    const auto pieces = split(pattern, "*");
    if (pieces.size() == 1)
        return host == pattern;
    if (!host.starts_with(pieces.front()))
        return false;
    host.remove_prefix(pieces.front().size());
    for (const auto piece : std::span(pieces).subspan(1, pieces.size() - 2)) {
        const auto at = host.find(piece);
        if (at == host.npos)
            return false;
        host.remove_prefix(at + piece.size());
    }
    return host.ends_with(pieces.back());
}

/// An entry of NO_PROXY covers the domain and all below it.
bool is_excluded_by_environment(const Url& url) {
    const auto list = to_lower(first_variable({"NO_PROXY", "no_proxy"}).value_or(""));
    return std::ranges::any_of(split(list, ","), [&](std::string_view entry) {
        const std::string domain(strip_start(trim(entry), "*."));
        return trim(entry) == "*" || (!domain.empty() && (url.host == domain || url.host.ends_with("." + domain)));
    });
}

} // namespace

std::optional<std::string> parse_proxy_address(std::string_view address) {
    address = trim(address);
    const auto url = Url::parse(fmt::format("{}{}", address.contains("://") ? "" : "http://", address));
    if (!url || url->host.empty() ||
        !is_one_of(url->scheme, {"http", "https", "socks4", "socks4a", "socks5", "socks5h"}))
        return std::nullopt;
    return url->text;
}

std::optional<std::string> system_proxy_for(const Url& url) {
    if (url.is_loopback() || is_excluded_by_environment(url))
        return std::nullopt;
    const auto named = url.scheme == "https" ? first_variable({"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"})
                                             : first_variable({"HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"});
    if (auto proxy = parse_proxy_address(named.value_or("")))
        return proxy;
    const auto settings = platform::internet_proxy_settings();
    return settings ? proxy_from_internet_settings(*settings, url) : std::nullopt;
}

std::optional<std::string> proxy_from_internet_settings(const platform::InternetProxySettings& settings,
                                                        const Url& url) {
    const auto bypass = to_lower(settings.bypass);
    for (const auto entry : split(bypass, ";"))
        if (trim(entry) == "<local>" ? !url.host.contains('.') : matches_pattern(url.host, trim(entry)))
            return std::nullopt;

    // Either one server for everything, or a list such as "http=a:80;https=b:80;socks=c:1080".
    std::optional<std::string> fallback;
    for (const auto entry : split(settings.servers, ";")) {
        const auto [scheme, server] = split_once(trim(entry), "=").value_or(std::pair(url.scheme.c_str(), entry));
        if (equals_ignore_ascii_case(scheme, url.scheme) && !is_blank(server))
            return parse_proxy_address(server);
        if (equals_ignore_ascii_case(scheme, "socks"))
            fallback = parse_proxy_address(fmt::format("{}{}", server.contains("://") ? "" : "socks4://", server));
    }
    return fallback;
}

} // namespace helmwise
