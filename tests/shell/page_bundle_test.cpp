#include "shell/page_bundle.h"

#include "base/digest.h"
#include "base/encoding.h"
#include "base/text.h"
#include "kit/expect.h"
#include "kit/page_bundle.h"
#include "shell/app_config.h"

namespace helmwise::test {
namespace {

TEST(PageBundle, APathIsTriedAsAFileThenAsADocumentThenFallsBackToTheEntry) {
    const auto bytes = pack_page(
        {{"/index.html", "entry"}, {"/help.html", "help"}, {"/docs/index.html", "docs"}, {"/图 1.svg", "picture"}});
    const auto bundle = must(PageBundle::load(bytes, "policy"));
    const std::pair<std::string, std::string> cases[] = {
        {"", "entry"},      {"/", "entry"},          {"/help?a=b#c", "help"}, {"/help.html/", "help"},
        {"/docs/", "docs"}, {"/HELP.HTML", "entry"}, {"/%FF", "entry"},       {"/%E5%9B%BE%201.svg", "picture"},
    };
    for (const std::string origin : {"http://helmwise.localhost", "helmwise://localhost"}) {
        for (const auto& [path, body] : cases) {
            const auto response = bundle.serve(origin + path);
            EXPECT_EQ(response.body, body) << path;
            EXPECT_EQ(response.content_type, body == "picture" ? "image/svg+xml" : "text/html");
            EXPECT_EQ(response.headers.empty(), body == "picture");
        }
    }
}

TEST(PageBundle, WhatCannotBeServedIsAServerError) {
    const auto whole = pack_page({{"/index.html", "entry"}});
    for (const auto& bytes : {whole.substr(0, whole.size() - 3), pack_page({})})
        EXPECT_EQ(must(PageBundle::load(bytes, "")).serve("http://page/").status, 500);
}

TEST(PageBundle, TheBuiltPagesPolicyNamesExactlyItsScripts) {
    const auto page = must(generated_app_config(built_in_page(), "http://page")).page;
    std::string hashes;
    const auto index = must(Json::parse(split_once(built_in_page(), "\n")->first));
    for (const auto& asset : *index["assets"].array())
        if (const auto& key = *asset["key"].text(); key.ends_with(".js"))
            hashes += " 'sha256-" + to_base64(sha256(page.content_of(key).value())) + "'";

    EXPECT_THAT(
        page.serve("http://page/").headers,
        ElementsAre(std::pair("Content-Security-Policy",
                              "default-src 'self'; style-src 'self' 'unsafe-inline' https://fonts.zarv.example; "
                              "font-src 'self' https://font-files.zarv.example; img-src 'self' asset: https:; "
                              "connect-src ipc: http://helmwise.localhost https:; script-src 'self'" +
                                  hashes)));
}

} // namespace
} // namespace helmwise::test
