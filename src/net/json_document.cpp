#include "net/json_document.h"

namespace helmwise {

Result<Json> fetch_json(std::string url, HttpOptions options) {
    const auto client = TRY(HttpClient::create(std::move(options)));
    auto response = TRY(client.send({.url = std::move(url)}));
    if (!response.is_success())
        return fail("HTTP {}", response.status());
    return Json::parse(TRY(response.read_body()));
}

} // namespace helmwise
