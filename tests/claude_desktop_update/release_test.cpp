#include "claude_desktop_update/release.h"

#include "kit/expect.h"

namespace helmwise::test {
namespace {

const std::string digest(64, 'a');

/// The members in `changes` replace those of a sound source.
ClaudeDesktopRelease release_with(const Json& changes) {
    Json source =
        Json::Object{{"url", " https://downloads.claude.ai/a.msix "}, {"contentLength", 7}, {"sha256", digest}};
    for (const auto& [key, value] : *changes.object())
        source.set(key, value);
    return read_claude_desktop_release(must(Json::parse(
        fmt::format(R"({{"version":" 1.2.3.0 ","sources":{{"windows":{{"x64":{}}}}}}})", source.compact()))));
}

TEST(ClaudeDesktopManifest, SizeAndDigestAreEachOptional) {
    EXPECT_THAT(release_with(Json::Object{{"sha256", " " + std::string(64, 'A')}}),
                testing::FieldsAre("1.2.3.0", 7, digest));
    EXPECT_THAT(release_with(R"({"contentLength":null})"_json), testing::FieldsAre("1.2.3.0", std::nullopt, digest));
    EXPECT_THAT(release_with(R"({"sha256":null})"_json), testing::FieldsAre("1.2.3.0", 7, std::nullopt));
}

TEST(ClaudeDesktopManifest, OneDoubtfulMemberLeavesOnlyTheVersion) {
    const auto changes = R"([{"url":"https://evil.example/a"}, {"url":null}, {"contentLength":0}, {"contentLength":-1},
        {"contentLength":1.5}, {"contentLength":"7"}, {"sha256":"abc"}, {"sha256":""}, {"sha256":5}])"_json;
    for (const auto& change : *changes.array())
        EXPECT_THAT(release_with(change), testing::FieldsAre("1.2.3.0", std::nullopt, std::nullopt))
            << change.compact();
}

TEST(ClaudeDesktopManifest, OnlyHttpsOnExactlyATrustedHostIsTrusted) {
    for (const auto* url : {"https://claude.zarv.example/a", "HTTPS://DOWNLOADS.claude.ai:8443/a",
                            "https://api.anthropic.com", "https://app.zarv.example/?a"})
        EXPECT_TRUE(is_trusted_download_url(url)) << url;
    for (const auto* url : {"http://downloads.claude.ai/a", "https://a.downloads.claude.ai/", "/latest/win-x64",
                            "https://downloads.claude.ai@evil.example/", "https://downloads.claude.ai.evil.example/"})
        EXPECT_FALSE(is_trusted_download_url(url)) << url;
    EXPECT_FALSE(is_trusted_download_url("https://downloads.claude.ai/" + std::string(4096, 'a')));
}

} // namespace
} // namespace helmwise::test
