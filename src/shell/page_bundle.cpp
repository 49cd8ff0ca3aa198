/*
 * Serves the page's files out of one block of bytes: a line of JSON index, then the Brotli
 * streams. PageBundle::load only slices the block into views and completes the policy.
 * Decompression waits until serve has mapped a URL to a key and asks content_of for it, and it is
 * repeated for each request, since nothing is cached.
 */
#include "shell/page_bundle.h"

#include "base/encoding.h"
#include "base/record.h"
#include "base/text.h"
#include "base/url.h"

#include <brotli/decode.h>

namespace helmwise {
namespace {

struct IndexEntry {
    std::string key;
    // Counted from the byte after the newline that ends the index.
    std::size_t offset = 0;
    std::size_t length = 0;
    /// Before compression.
    std::size_t size = 0;

    void describe(Fields& fields) {
        fields.required("key", key);
        fields.required("offset", offset);
        fields.required("length", length);
        fields.required("size", size);
    }
};

struct Index {
    std::vector<IndexEntry> assets;
    std::vector<std::string> script_hashes;

    void describe(Fields& fields) {
        fields.required("assets", assets);
        fields.required("scriptHashes", script_hashes);
    }
};

std::string_view content_type_of(std::string_view key) {
    constexpr std::pair<std::string_view, std::string_view> types[] = {
        {".html", "text/html"},    {".js", "text/javascript"}, {".css", "text/css"},     {".txt", "text/plain"},
        {".svg", "image/svg+xml"}, {".png", "image/png"},      {".woff2", "font/woff2"},
    };
    for (const auto& [extension, type] : types)
        if (key.ends_with(extension))
            return type;
    return "application/octet-stream";
}

} // namespace

Result<PageBundle> PageBundle::load(std::string_view bytes, std::string_view policy) {
    // The index must fit on one line, while the streams behind it may contain newline bytes of
    // their own.
    const auto parts = split_once(bytes, "\n");
    if (!parts)
        return fail("页面资源包没有索引。");
    const auto [index_line, streams] = *parts;
    const auto index = TRY(explain(parse_json<Index>(index_line), "页面资源包的索引无效：{}"));

    PageBundle bundle;
    // substr throws if the offset lies past the end, so an offset of 500 in 300 bytes is clamped
    // to 300 and gives an empty stream. It cuts an excessive length by itself. Such an entry still
    // loads, and fails only when content_of decompresses it. If a key occurs twice, the later
    // entry wins.
    for (const auto& entry : index.assets)
        bundle.assets_[entry.key] = {streams.substr(std::min(entry.offset, streams.size()), entry.length), entry.size};
    bundle.policy_ = policy;
    // With the hashes h1 and h2, the policy "default-src 'self'" becomes "default-src 'self';
    // script-src 'self' h1 h2".
    if (!index.script_hashes.empty())
        bundle.policy_ += "; script-src 'self' " + join(index.script_hashes, " ");
    return bundle;
}

std::optional<std::string> PageBundle::content_of(const std::string& key) const {
    const auto found = assets_.find(key);
    if (found == assets_.end())
        return std::nullopt;
    auto [stream, size] = found->second;
    std::string content(size, '\0');
    const auto status = BrotliDecoderDecompress(stream.size(), reinterpret_cast<const std::uint8_t*>(stream.data()),
                                                &size, reinterpret_cast<std::uint8_t*>(content.data()));
    // The decoder has overwritten size with the number of bytes it produced. A smaller number than
    // the index promised would leave zero bytes at the end of the content.
    if (status != BROTLI_DECODER_RESULT_SUCCESS || size != content.size())
        return std::nullopt;
    return content;
}

platform::PageResponse PageBundle::serve(std::string_view url) const {
    const auto key = key_for(url);
    auto content = content_of(key);
    // An unknown path has already fallen back to the entry document, so this means a stream that
    // does not decompress or a bundle without "/index.html".
    if (!content)
        return {.status = 500, .content_type = "text/plain"};

    platform::PageResponse response{.content_type = content_type_of(key), .body = std::move(*content)};
    if (key.ends_with(".html"))
        response.headers.emplace_back("Content-Security-Policy", policy_);
    return response;
}

std::string PageBundle::key_for(std::string_view url) const {
    auto path = Url::parse(url).value_or(Url{}).path;
    if (path.ends_with('/'))
        path.pop_back();
    path = decode_utf8_lossy(percent_decode(path));
    // The path "/docs/" has lost its slash by now and tries "/docs", "/docs.html" and
    // "/docs/index.html" in turn. The root has become empty and is found as "/index.html".
    for (const auto* ending : {"", ".html", "/index.html"})
        if (assets_.contains(path + ending))
            return path + ending;
    return "/index.html";
}

} // namespace helmwise
