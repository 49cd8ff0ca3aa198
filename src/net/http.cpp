#include "net/http.h"

#include "base/cleanup.h"
#include "base/text.h"
#include "base/url.h"
#include "net/proxy.h"
#include "platform/files.h"
#include "settings/settings.h"

#include <curl/curl.h>

namespace helmwise {

std::string_view built_in_roots();

namespace {

constexpr int max_redirects = 10;

/// The query and the credentials may be secrets, so the address is named without them.
std::unexpected<HttpError> http_failure(const Url& url, std::string_view cause, bool timed_out = false) {
    return std::unexpected(HttpError{{fmt::format("{}{}: {}", url.origin(), url.path, cause)}, timed_out});
}

bool is_sendable(const HttpHeader& header) {
    return !header.name.empty() && is_alphanumeric_or(header.name, "-_") && !has_control_character(header.value);
}

bool is_redirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/// 301 to 303 make a GET of the next request, the others send it as it was.
bool keeps_body(int status) {
    return status > 303;
}

/// What is left of a request after a redirect.
void redirect(HttpRequest& request, int status, bool same_origin) {
    if (!same_origin)
        request.bearer_token.reset();
    if (!keeps_body(status)) {
        request.method = "GET";
        request.body.reset();
        std::erase_if(request.headers,
                      [](const auto& each) { return equals_ignore_ascii_case(each.name, "Content-Type"); });
    }
}

} // namespace

/// One exchange with one server. It makes progress only while somebody waits for it, so the body is never
/// buffered beyond what the socket had ready.
class HttpResponse::Transfer {
public:
    Transfer(Url url, const HttpOptions& options, Stopwatch since_send)
        : url_(std::move(url)), options_(options), since_send_(since_send) {}
    Transfer(const Transfer&) = delete;
    ~Transfer() { curl_multi_remove_handle(multi_.get(), easy_.get()); }

    HttpResult<void> open(const HttpRequest& request, const std::string& roots) {
        if (!multi_ || !easy_)
            return http_failure(url_, "out of memory");
        set_connection(roots);
        TRY(set_request(request));
        curl_multi_add_handle(multi_.get(), easy_.get());
        return pump_until([&] { return head_complete_; });
    }

    HttpResult<std::string_view> read_chunk() {
        received_.erase(0, handed_out_);
        handed_out_ = 0;
        TRY(pump_until([&] { return !received_.empty() || outcome_ == CURLE_OK; }));
        handed_out_ = received_.size();
        return received_;
    }

    int status() const {
        long status = 0;
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
        return static_cast<int>(status);
    }

    std::optional<std::string> header(std::string_view name) const {
        for (const auto& each : response_headers_)
            if (equals_ignore_ascii_case(each.name, name))
                return each.value;
        return std::nullopt;
    }

    const Url& url() const { return url_; }

private:
    using List = Owned<curl_slist, curl_slist_free_all>;

    static void append(List& list, const std::string& entry) {
        list.reset(curl_slist_append(list.release(), entry.c_str()));
    }

    void set(CURLoption option, auto value) { curl_easy_setopt(easy_.get(), option, value); }

    void set_connection(const std::string& roots) {
        set(CURLOPT_URL, url_.text.c_str());
        set(CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1});
        set(CURLOPT_SSLVERSION, long{CURL_SSLVERSION_TLSv1_2});
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_QUICK_EXIT, 1L); // A name lookup that hangs must not outlast the time limit.
        set(CURLOPT_BUFFERSIZE, 256L * 1024);
        set(CURLOPT_ERRORBUFFER, error_text_);
        if (options_.connect_limit)
            set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connect_limit->count()));

        // An empty proxy and an empty exception list keep curl from reading the environment by itself.
        const bool ask_system = !options_.proxy && options_.default_proxy == HttpOptions::DefaultProxy::system;
        const auto proxy = (ask_system ? system_proxy_for(url_) : options_.proxy).value_or("");
        set(CURLOPT_PROXY, proxy.c_str());
        set(CURLOPT_PROXYPORT, proxy.starts_with("http://") ? 80L : 0L); // For want of a port, curl would take 1080.
        set(CURLOPT_NOPROXY, "");
        set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

        curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_COPY};
        set(CURLOPT_CAINFO_BLOB, &blob);
        set(CURLOPT_PROXY_CAINFO_BLOB, &blob);
        if (options_.roots == HttpOptions::Roots::built_in_and_system) {
            set(CURLOPT_SSL_OPTIONS, long{CURLSSLOPT_NATIVE_CA});
            set(CURLOPT_PROXY_SSL_OPTIONS, long{CURLSSLOPT_NATIVE_CA});
        } else {
            for (const auto option : {CURLOPT_CAINFO, CURLOPT_CAPATH, CURLOPT_PROXY_CAINFO, CURLOPT_PROXY_CAPATH})
                set(option, nullptr);
        }

        if (const auto target = settings::connect_to(); target && url_.scheme == "https") {
            append(connect_to_, "::" + *target);
            set(CURLOPT_CONNECT_TO, connect_to_.get());
        }
    }

    HttpResult<void> set_request(const HttpRequest& request) {
        auto headers = request.headers;
        if (request.bearer_token)
            headers.push_back({"Authorization", "Bearer " + *request.bearer_token});
        for (const auto& header : headers) {
            if (!is_sendable(header))
                return http_failure(url_, fmt::format("invalid value of the header {}", header.name));
            append(request_headers_, header.name + (header.value.empty() ? ";" : ": " + header.value));
        }
        // A name without a value switches off what curl would send of its own accord.
        append(request_headers_, "Expect:");
        append(request_headers_, "Content-Type:");
        set(CURLOPT_HTTPHEADER, request_headers_.get());

        if (request.body || is_one_of(request.method, {"POST", "PUT", "PATCH"})) {
            const auto body = request.body.value_or("");
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            set(CURLOPT_COPYPOSTFIELDS, body.c_str());
        }
        set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
        set(CURLOPT_HEADERFUNCTION, forward_to<&Transfer::on_header_line>);
        set(CURLOPT_HEADERDATA, this);
        set(CURLOPT_WRITEFUNCTION, forward_to<&Transfer::on_body>);
        set(CURLOPT_WRITEDATA, this);
        return {};
    }

    template <void (Transfer::*receive)(std::string_view)>
    static std::size_t forward_to(char* bytes, std::size_t, std::size_t size, void* transfer) noexcept {
        (static_cast<Transfer*>(transfer)->*receive)({bytes, size});
        return size;
    }

    void on_header_line(std::string_view line) {
        if (head_complete_) // A trailer.
            return;
        if (line.starts_with("HTTP/"))
            response_headers_.clear();
        else if (const auto halves = split_once(line, ":"))
            response_headers_.push_back({std::string(halves->first), std::string(trim(halves->second))});
        else if (is_blank(line))
            head_complete_ = status() >= 200;
    }

    void on_body(std::string_view bytes) { received_ += bytes; }

    HttpResult<void> pump_until(auto ready) {
        for (const Stopwatch silence; !ready();) {
            if (outcome_)
                return transfer_failure();
            const auto time_left = std::min(options_.total_limit.value_or(Duration::max()) - since_send_.elapsed(),
                                            options_.read_limit.value_or(Duration::max()) - silence.elapsed());
            if (time_left <= 0ms)
                return http_failure(url_, "operation timed out", true);
            advance();
            if (!ready() && !outcome_)
                curl_multi_poll(multi_.get(), nullptr, 0, static_cast<int>(std::min(time_left, 1000ms).count()),
                                nullptr);
        }
        return {};
    }

    void advance() {
        int count = 0;
        if (curl_multi_perform(multi_.get(), &count) != CURLM_OK)
            outcome_ = CURLE_FAILED_INIT;
        else if (const auto* message = curl_multi_info_read(multi_.get(), &count))
            outcome_ = message->data.result;
    }

    std::unexpected<HttpError> transfer_failure() const {
        const auto code = *outcome_ == CURLE_OK ? CURLE_GOT_NOTHING : *outcome_;
        return http_failure(url_, *error_text_ ? decode_utf8_lossy(trim(error_text_)) : curl_easy_strerror(code),
                            code == CURLE_OPERATION_TIMEDOUT);
    }

    Url url_;
    HttpOptions options_;
    Stopwatch since_send_;
    List request_headers_;
    List connect_to_;
    char error_text_[CURL_ERROR_SIZE] = {};

    std::vector<HttpHeader> response_headers_;
    bool head_complete_ = false;
    std::string received_;
    std::size_t handed_out_ = 0;
    std::optional<CURLcode> outcome_;

    // Last, so that they go before all that they point to.
    Owned<CURLM, curl_multi_cleanup> multi_{curl_multi_init()};
    Owned<CURL, curl_easy_cleanup> easy_{curl_easy_init()};
};

HttpResponse::HttpResponse(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

int HttpResponse::status() const {
    return transfer_->status();
}

Result<> HttpResponse::check_status() const {
    if (status() >= 400 && status() <= 599)
        return http_failure(transfer_->url(), fmt::format("HTTP status {}", status()));
    return {};
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    return transfer_->header(name);
}

std::optional<std::uint64_t> HttpResponse::content_length() const {
    return parse_integer<std::uint64_t>(header("Content-Length").value_or(""));
}

HttpResult<std::string_view> HttpResponse::read_chunk() {
    return transfer_->read_chunk();
}

HttpResult<std::string> HttpResponse::read_body() {
    std::string body;
    while (true) {
        const auto chunk = TRY(read_chunk());
        if (chunk.empty())
            return body;
        body += chunk;
    }
}

Result<HttpClient> HttpClient::create(HttpOptions options) {
    static const CURLcode started = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (started != CURLE_OK)
        return fail("{}", curl_easy_strerror(started));

    std::string roots(built_in_roots());
    if (const auto file = settings::trusted_roots_file())
        roots = TRY(platform::read_file(*file));
    return HttpClient(std::move(options), std::move(roots));
}

HttpResult<HttpResponse> HttpClient::send(HttpRequest request) const {
    using enum HttpOptions::Redirects;
    auto url = Url::parse(request.url);
    if (!url || !url->is_web())
        return std::unexpected(HttpError{{"not an http or https URL"}});

    const bool stays_on_https = options_.redirects == https_only || (url->scheme == "https" && request.body);
    const Stopwatch since_send;
    for (int hop = 0; hop <= max_redirects; ++hop) {
        HttpResponse response(std::make_unique<HttpResponse::Transfer>(*url, options_, since_send));
        TRY(response.transfer_->open(request, roots_));
        const auto location = response.header("Location");
        if (options_.redirects == none || !is_redirect(response.status()) || !location)
            return response;

        const auto next = url->resolve(*location);
        if (!next || !next->is_web() || (stays_on_https && next->scheme != "https"))
            return http_failure(*url, "redirect to an address that is not allowed");
        const bool same_origin = next->origin() == url->origin();
        if (!same_origin && request.body_is_secret && request.body && keeps_body(response.status()))
            return http_failure(*url,
                                fmt::format("服务器要求把请求内容转到另一个地址 {}，其中可能含有密码或令牌，已停止发送",
                                            next->origin()));
        redirect(request, response.status(), same_origin);
        url = next;
    }
    return http_failure(*url, "too many redirects");
}

} // namespace helmwise
