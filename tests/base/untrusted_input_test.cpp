/*
 * Feeds hostile or damaged paths, XML and JSON to their parsers and checks what is accepted, what
 * is refused and what is left over. Each parser is called on its own, without files or shared
 * state.
 */
#include "base/relative_path.h"
#include "base/text.h"
#include "base/xml.h"
#include "kit/expect.h"

namespace helmwise::test {
namespace {

TEST(RelativePaths, StayBelowTheirFolderByWindowsRules) {
    // Backslashes become slashes, and empty and "." parts inside the path vanish; a "." at the
    // start is refused below.
    EXPECT_EQ(RelativePath::parse(R"(a\\./中 文/.b..c/)").value().text(), "a/中 文/.b..c");
    // Device names end at com9, so com10 is an ordinary name.
    EXPECT_EQ(RelativePath::parse(R"(console\com10.js)").value().below("x"), Path("x") / "console" / "com10.js");
    // Device names count with any extension, with a space before it, and with superscript digits.
    // Names ending in a dot or space are refused because Windows drops those endings.
    for (const auto* text :
         {"",     ".",        "./a",      "..",       "a/../b",   R"(a\..\..\b)",  "a/.. /b", "/a", R"(\\host\share)",
          "C:a",  R"(C:\a)",  "a:stream", "a/NUL",    "con .txt", "a/Com1.tar.gz", "a.",      "a*", "a\nb",
          "COM¹", "com².txt", "a/Com³",   "LPT¹.log", "lpt²",     "a/LPT³.x"})
        EXPECT_FALSE(RelativePath::parse(text)) << text;
    EXPECT_TRUE(is_inside("a/b/c", "a/b"));
}

TEST(RelativePaths, FoldCaseAsWindowsFileNamesDo) {
    const auto folded = [](std::string_view text) { return RelativePath::parse(text).value().folded_text(); };
    const std::pair<std::string_view, std::string_view> alike[]{
        {"app/É", "APP/é"}, {"Ǆ", "ǆ"}, {"Σ", "ς"}, {"ǅ", "ǆ"}, {"Ａ", "ａ"}};
    for (const auto& [one, other] : alike)
        EXPECT_EQ(folded(one), folded(other)) << one << " " << other;
    // Folding maps one character to one. It neither expands "ß" to two letters, nor composes
    // accents, nor folds characters beyond U+FFFF.
    const std::pair<std::string_view, std::string_view> apart[]{
        {"ß", "SS"}, {"ﬁ", "FI"}, {"\u00E9", "e\u0301"}, {"\u212A", "k"}, {"𐐀", "𐐨"}};
    for (const auto& [one, other] : apart)
        EXPECT_NE(folded(one), folded(other)) << one << " " << other;
    // As mere text "a/bc" begins with "a/b"; the comparison has to end at a separator.
    EXPECT_FALSE(is_inside("a/bc", "a/b"));
}

TEST(Xml, IsSearchedInDocumentOrderByLocalName) {
    const auto root = must(XmlElement::parse(
        "\xEF\xBB\xBF<r xmlns='urn:a' xmlns:n='urn:b'><x><n:y n:k='中&amp;'/></x>text<y k='later'/></r>"));
    // The nested n:y comes first in the document, before the direct child y. Prefixes are ignored,
    // but case counts.
    EXPECT_EQ(root.find("y")->attribute("k"), "中&");
    EXPECT_EQ(root.find("y")->attribute("K"), std::nullopt);
    EXPECT_EQ(root.find("z"), nullptr);
}

TEST(Xml, RefusesEntitiesDepthAndDamage) {
    EXPECT_THAT(error_of(XmlElement::parse("<!DOCTYPE r [<!ENTITY e 'x'>]><r a='&e;'/>")), HasSubstr("文档类型声明"));
    // Each dot becomes an opening tag, which gives 100,000 levels against a limit of 128.
    EXPECT_THAT(error_of(XmlElement::parse(replace_all(std::string(100'000, '.'), ".", "<a>"))), HasSubstr("128 层"));
    for (const auto* text : {"", "<a>", "<a/><b/>", "<n:a/>", "<a b='&e;'/>"})
        EXPECT_FALSE(XmlElement::parse(text)) << text;
}

TEST(JsonInsideText, IsTakenUpToItsLastByte) {
    // The second text is what remains after a value is taken from the front. If none can be read,
    // the text stays untouched, leading spaces included.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"( {"a":"}"} x)", " x"}, {"-1.5e3；", "；"}, {"12", ""},       {"true]", "]"},
        {"{\"a\":", "{\"a\":"},    {"  ", "  "},       {"[1,x", "[1,x"}, {"", ""},
    };
    for (auto [text, rest] : cases) {
        std::ignore = Json::take(text);
        EXPECT_EQ(text, rest);
    }
}

} // namespace
} // namespace helmwise::test
