#pragma once

#include "base/json.h"

#include <map>

namespace helmwise::test {

/// A page bundle of small files by their keys. Each Brotli stream is one uncompressed block.
inline std::string pack_page(const std::map<std::string, std::string>& files, Json::Array script_hashes = {}) {
    Json::Array assets;
    std::string streams;
    for (const auto& [key, content] : files) {
        const auto head = (content.size() - 1) << 4 | 1 << 20;
        const auto stream = std::string{char(head), char(head >> 8), char(head >> 16)} + content + '\3';
        assets.push_back(Json::Object{
            {"key", key}, {"offset", streams.size()}, {"length", stream.size()}, {"size", content.size()}});
        streams += stream;
    }
    return Json(Json::Object{{"assets", assets}, {"scriptHashes", script_hashes}}).compact() + "\n" + streams;
}

} // namespace helmwise::test
