/*
 * Reads JSON into a struct and writes it back, checking the exact text or the error message. A
 * single describe method names the fields for both directions. The Json tests below go without a
 * struct and check the parser and writer alone.
 */
#include "base/client_kind.h"
#include "base/record.h"
#include "kit/expect.h"

#include <limits>

namespace helmwise::test {
namespace {

// Has a field of each kind. The order of the calls in describe is the order of writing and also
// the position in the array form.
struct Sample {
    std::string name;
    // Absent or null reads as empty and is written as null. The type sets the range: 255 fits, 256
    // and -1 do not.
    std::optional<std::uint8_t> level;
    std::optional<Json> extra;
    std::vector<ClientKind> clients = {ClientKind::claude_code};

    void describe(Fields& fields) {
        fields.required("name", name);
        fields.optional("level", level);
        // With left_out an empty value vanishes from the output instead of becoming null.
        fields.optional("extra", extra, left_out);
        // If absent, the initial value above stays; an explicit null is refused.
        fields.defaulted("clients", clients);
    }
};

TEST(Record, ReadsEveryFormAndWritesInDeclarationOrder) {
    // A repeated unknown key is ignored, and an array may stop before a defaulted field. Inside
    // free JSON the later of two equal keys wins.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"x":1,"x":2,"name":"澄"})", R"({"name":"澄","level":null,"clients":["claude-code"]})"},
        {R"(["a",255,null])", R"({"name":"a","level":255,"clients":["claude-code"]})"},
        {R"({"clients":[{"workbuddy":null},"claude"],"extra":{"b":1,"a":2,"b":3},"name":""})",
         R"({"name":"","level":null,"extra":{"a":2,"b":3},"clients":["workbuddy","claude"]})"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(to_json(must(parse_json<Sample>(text))).compact(), expected);
}

TEST(Record, RefusesWhatDoesNotFit) {
    // Unlike an unknown key, a known one may not repeat. Arrays of two and of five elements both
    // miss the four fields, though three would do.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({})", "缺少字段 name"},
        {R"({"name":null})", "字段 name：应为字符串"},
        {R"({"name":"a","name":"a"})", "字段 name 重复"},
        {R"({"name":"a","level":256})", "超出范围"},
        {R"({"name":"a","level":-1})", "超出范围"},
        {R"({"name":"a","level":1.0})", "应为整数"},
        {R"({"name":"a","clients":null})", "应为数组"},
        {R"({"name":"a","clients":["Codex"]})", "`Codex`，应为 `codex`、`workbuddy`、`claude`、`claude-code`"},
        {R"({"name":"a","clients":[{"codex":1}]})", "map with a single key"},
        {R"(["a",1])", "4 个元素"},
        {R"(["a",1,null,[],5])", "4 个元素"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_THAT(error_of(parse_json<Sample>(text)), HasSubstr(expected)) << text;
}

TEST(Json, RefusesMalformedTextWithoutQuotingIt) {
    using namespace std::string_literals;
    // The s suffix keeps the bytes behind the embedded null, which a plain literal would lose.
    for (const auto& text :
         {""s, "{} x"s, "{}\0x"s, "\xEF\xBB\xBF{}"s, "\"\xFF\""s, "1e999"s, "{\"key\":\"sk-secret"s}) {
        EXPECT_THAT(error_of(Json::parse(text)), StartsWith("JSON 格式有误")) << text;
        EXPECT_THAT(error_of(Json::parse(text)), Not(HasSubstr("secret")));
    }
    // 128 levels are still read. The million brackets must end in an error, not in an exhausted
    // stack.
    EXPECT_TRUE(Json::parse(std::string(128, '[') + std::string(128, ']')));
    EXPECT_THAT(error_of(Json::parse(std::string(1'000'000, '['))), HasSubstr("128"));
}

TEST(Json, KeepsOrderAndWritesWhateverItHolds) {
    auto json = R"({"b":[],"a":{}})"_json;
    // Replacing a value keeps its key's place, so "b" stays first. Infinity has no JSON form and
    // becomes null; the stray byte becomes U+FFFD.
    json.set("b", Json::Array{-1, 0.5, std::numeric_limits<double>::infinity(), "\xFF"});
    EXPECT_EQ(json.pretty(), "{\n  \"b\": [\n    -1,\n    0.5,\n    null,\n    \"\uFFFD\"\n  ],\n  \"a\": {}\n}");
}

} // namespace
} // namespace helmwise::test
