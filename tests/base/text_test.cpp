/*
 * Calls the small text helpers directly with inputs at their edges and compares exact results. The
 * tests share no state and may run in any order. Several check a round trip, where one function
 * has to undo or accept what another produced.
 */
#include "base/digest.h"
#include "base/encoding.h"
#include "base/quoting.h"
#include "base/text.h"
#include "base/time.h"
#include "base/url.h"
#include "base/version.h"
#include "kit/expect.h"

namespace helmwise::test {
namespace {

TEST(Text, TrimsAndLowersUnicode) {
    // Unicode white space goes from both ends, but the wide space between the letters stays.
    EXPECT_EQ(trim("\u3000\u00A0 a\u3000b\r\n\u2028\u0085"), "a\u3000b");
    // Neither character counts as white space in Unicode, so both stay.
    EXPECT_EQ(trim("\uFEFFa\u200B"), "\uFEFFa\u200B");
    EXPECT_EQ(trim(" \t"), "");
    EXPECT_EQ(to_lower("ÄΩ澄X"), "äω澄x");
    // Counts characters, not bytes: these three take 3 + 3 + 1 = 7 bytes.
    EXPECT_EQ(take_characters("澄屿Ai", 3), "澄屿A");
}

TEST(Text, ReplacesWhatIsNotUnicode) {
    // The cut-off sequence of two bytes gives one replacement, not two. The literal is split
    // because "b" would otherwise be read as a further hex digit.
    EXPECT_EQ(decode_utf8_lossy("a\xFF"
                                "b\xE6\xBE"),
              "a\uFFFDb\uFFFD");
    // An overlong form of the null character, and below it an encoded surrogate; UTF-8 allows
    // neither.
    EXPECT_FALSE(is_valid_utf8("\xC0\x80"));
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));
    EXPECT_EQ(utf16_to_utf8(utf8_to_utf16("澄😀")), "澄😀");
    EXPECT_EQ(utf16_to_utf8(std::u16string{0xD800, u'a'}), "\uFFFDa");
}

TEST(Encoding, RoundTripsAndRefusesGarbage) {
    // Lengths 0 to 3 cover each amount of padding, and the bytes yield the characters in which the
    // two alphabets differ. One decoder takes both.
    for (const std::string bytes : {"", "\xFB", "\xFB\xFF", "\xFB\xFF\xFE"}) {
        EXPECT_EQ(from_base64(to_base64(bytes)), bytes);
        EXPECT_EQ(from_base64(to_base64url(bytes)), bytes);
    }
    EXPECT_EQ(to_base64url("\xFB\xFF"), "-_8");
    for (const auto* text : {"A", "AA AA", "AA=A", "澄"})
        EXPECT_EQ(from_base64(text), std::nullopt) << text;
    // Only complete escapes are decoded; "%zz", "%+1" and the cut-off "%4" stay as they are.
    EXPECT_EQ(percent_decode("%E6%BE%84%zz%+1%4"), "澄%zz%+1%4");
    EXPECT_THAT(sha256_hex("abc"), StartsWith("ba7816bf8f01cfea"));
}

TEST(Time, FormatsAcrossALeapDay) {
    EXPECT_EQ(format_utc(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(format_utc(1709251199), "2024-02-29T23:59:59Z");
    EXPECT_EQ(format_utc(1709251200), "2024-03-01T00:00:00Z");
}

TEST(Version, ComparesNumbers) {
    EXPECT_TRUE(is_newer_version("1.10", "1.9"));
    // With equal numbers in front, the longer version is the newer one.
    EXPECT_TRUE(is_newer_version("1.2.0", "1.2"));
    EXPECT_FALSE(is_newer_version("1.2", "1.2"));
    // 9 is above 1, but a part that is not a plain number does not make a version newer.
    EXPECT_FALSE(is_newer_version("1.9-beta", "1.1"));
}

TEST(Url, ReadsLikeABrowser) {
    // An empty expectation means that the text is refused. A backslash counts as a slash, so the
    // host ends before it; of several @ signs the last one precedes the host.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {" HTTPS://Example.COM:443/a/../b c\n", "https://example.com/b%20c"},
        {"https:example.com", "https://example.com/"},
        {"https://good.example\\@evil.example/", "https://good.example/@evil.example/"},
        {"https://a@good.example@evil.example/", "https://a%40good.example@evil.example/"},
        {"http://[::1]:8080/?q=\"#f", "http://[::1]:8080/?q=%22#f"},
        {"javascript:alert(1)", "javascript:alert(1)"},
        {"example.com/path", ""},
        {"https://", ""},
        {"https://exa mple.com", ""},
        {"https://example.com:65536", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Url::parse(text).value_or(Url{}).text, expected) << text;
    EXPECT_EQ(Url::parse("https://a.example/x/y?q")->resolve("../z")->text, "https://a.example/z");
    EXPECT_TRUE(Url::parse("http://127.1:1/")->is_loopback());
    EXPECT_FALSE(Url::parse("http://127.0.0.1.example/")->is_loopback());
}

TEST(Url, GivesAPathBackAsTyped) {
    // Escapes stay where decoding would change the meaning (%2F, %25), hide something (a direction
    // override, a wide space) or fail (an incomplete character).
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/%E8%B7%AF%E5%BE%84/v1", "/路径/v1"},
        {"/%e8%b7%af/%20%2F%25", "/路/%20%2F%25"},
        {"/%E8%B7", "/%E8%B7"},
        {"/a%E2%80%AEb%E3%80%80c", "/a%E2%80%AEb%E3%80%80c"},
        {"/%", "/%"},
        {"/a%2Fb%25c", "/a%2Fb%25c"},
    };
    for (const auto& [path, readable] : cases) {
        EXPECT_EQ(readable_path(path), readable) << path;
        // The same URL, whose escapes may differ only in case.
        const auto parsed = [](std::string_view typed) {
            return to_ascii_lower(Url::parse(fmt::format("https://a.example{}", typed))->path);
        };
        EXPECT_EQ(parsed(readable), parsed(path));
    }
}

TEST(Quoting, DoublesEveryQuoteThatEndsAPowerShellString) {
    // PowerShell takes curly single quotes for delimiters too. The dollar sign needs nothing, as
    // such strings expand no variables.
    EXPECT_EQ(quote_for_powershell("a'b‘c’d‚e‛$f"), "'a''b‘‘c’’d‚‚e‛‛$f'");
}

TEST(Quoting, LeavesCmdNoVariableToExpandButOurOwn) {
    const std::vector<std::string> arguments{"/c", "start", "", R"(C:\%TEMP%&x\a.cmd)"};
    // cmd expands variables even inside quotes, so each percent sign is itself written as a
    // variable. The empty argument must survive as "", since start takes the first quoted text for
    // a title.
    EXPECT_EQ(cmd_command_line(arguments), R"(/c start "" "C:\%HELMWISE_PERCENT%TEMP%HELMWISE_PERCENT%&x\a.cmd")");
}

} // namespace
} // namespace helmwise::test
