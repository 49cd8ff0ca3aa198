#include "codex_oauth/callback_listener.h"

#include "base/text.h"
#include "base/url.h"
#include "codex_oauth/form.h"

namespace helmwise {
namespace {

using platform::Connection;
using platform::Listener;

constexpr std::uint16_t OAUTH_CALLBACK_PORTS[] = {1455, 1457};
constexpr std::size_t largest_request = 16'384;

/// What the browser is shown, and what becomes of the wait.
struct Answer {
    std::string title;
    std::string text;
    /// Nothing: the wait goes on.
    std::optional<Result<std::string>> outcome;
    std::string_view status = "200 OK";
};

Answer failure(const std::string& message) {
    return {"登录没有完成", message, std::unexpected(message)};
}

Answer answer_callback(std::string_view query, std::string_view expected_state) {
    auto values = decode_form_pairs(query);
    if (values["state"] != expected_state)
        return failure("登录回调的校验码对不上，已中止（可能有别的程序也在等这个端口）。");
    if (values.contains("error")) {
        auto detail = values["error"];
        if (values.contains("error_description"))
            detail += "：" + values["error_description"];
        return {"登录没有完成", detail, fail("授权未通过：{}", detail)};
    }
    if (values["code"].empty())
        return failure("登录回调里没有授权码，请重新登录。");
    return {"已收到登录信息", "正在完成登录，请回到客户端查看结果。这个页面可以关掉了。", values["code"]};
}

Answer answer_request(std::string_view target, std::string_view expected_state) {
    const auto url = Url::parse(fmt::format("http://localhost{}", target));
    if (!url)
        return failure("登录回调的地址无法解析。");
    if (url->path == OAUTH_CALLBACK_PATH)
        return answer_callback(url->query.value_or(""), expected_state);
    if (url->path == "/cancel")
        return {"澄屿Ai-Helmwise", "已取消登录。", fail("已取消登录。")};
    return {"澄屿Ai-Helmwise", "这里不是登录回调地址。", std::nullopt, "404 Not Found"};
}

/// Up to the blank line or the end. Nothing for a request that deserves no answer.
std::optional<std::string> read_request(Connection& connection) {
    std::string request;
    char buffer[512];
    while (!request.contains("\r\n\r\n")) {
        if (request.size() > largest_request)
            return std::nullopt;
        const auto chunk = connection.read(buffer);
        if (!chunk)
            return std::nullopt;
        if (chunk->empty())
            break;
        request += *chunk;
    }
    return is_valid_utf8(request) ? std::optional(request) : std::nullopt;
}

/// The second word of the first line. Neither the method nor any header matters.
std::string_view request_target(std::string_view request) {
    constexpr std::string_view blanks = " \t\v\f\r";
    const auto first_word = [&](std::string_view text) { return text.substr(0, text.find_first_of(blanks)); };
    const auto line = trim(request.substr(0, request.find('\n')));
    const auto target = first_word(trim_start(line.substr(first_word(line).size())));
    return target.empty() ? "/" : target;
}

std::string escape_html(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '"': escaped += "&quot;"; break;
        case '&': escaped += "&amp;"; break;
        case '\'': escaped += "&#39;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string render_callback_page(std::string_view title, std::string_view body) {
    return fmt::format(
        R"(<!doctype html><html lang="zh-CN"><head><meta charset="utf-8"><title>{0}</title></head>)"
        R"(<body style="margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;)"
        R"(background:#0b1020;color:#e8ecff;font-family:system-ui,'Microsoft YaHei',sans-serif">)"
        R"(<div style="text-align:center;line-height:1.9;padding:40px;max-width:520px">)"
        R"(<h1 style="font-size:20px;margin:0 0 12px">{0}</h1><p style="margin:0;color:#a8b3d8">{1}</p>)"
        R"(</div></body></html>)",
        escape_html(title), escape_html(body));
}

/// A browser that has gone changes nothing about the outcome.
void write_callback_response(Connection& connection, std::string_view status, std::string_view page) {
    std::ignore = connection.write(fmt::format(
        "HTTP/1.1 {}\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
        status, page.size(), page));
}

std::optional<Result<std::string>> serve(Connection& connection, std::string_view expected_state) {
    connection.set_timeout(5s);
    const auto request = read_request(connection);
    if (!request)
        return std::nullopt;
    const auto answer = answer_request(request_target(*request), expected_state);
    write_callback_response(connection, answer.status, render_callback_page(answer.title, answer.text));
    return answer.outcome;
}

} // namespace

Result<Listener> bind_oauth_callback_listener() {
    std::string last_failure;
    for (const auto port : OAUTH_CALLBACK_PORTS) {
        auto listener = explain(Listener::bind(port), "127.0.0.1:{} 被占用（{}）", port);
        if (listener)
            return listener;
        last_failure = listener.error();
    }
    return fail("登录回调端口起不来：{}。请关掉正在登录的其它 Codex 窗口后重试。", last_failure);
}

Result<std::string> wait_for_oauth_callback(Listener listener, std::string_view expected_state, Duration limit) {
    for (const Stopwatch watch; watch.elapsed() < limit;) {
        auto connection = TRY(explain(listener.accept(100ms), "监听登录回调失败：{}"));
        if (const auto outcome = connection ? serve(*connection, expected_state) : std::nullopt)
            return *outcome;
    }
    return fail("等待登录超时，请重新点击登录。");
}

} // namespace helmwise
