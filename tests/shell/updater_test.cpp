#include "shell/updater.h"

#include "base/text.h"
#include "kit/release.h"
#include "kit/server.h"

namespace helmwise::test {
namespace {

class Updates : public Profile {
public:
    Result<std::optional<UpdateOffer>> check(Reply feed) {
        server.expect("GET site.example/latest.json", std::move(feed));
        return updater.check();
    }

    Result<> download() {
        return updater.download(Channel<UpdateProgress>([&](Json record) { progress.push_back(std::move(record)); }));
    }

    void expect_nothing_to_start() {
        EXPECT_EQ(error_of(updater.install()), "没有可安装的更新，请先下载更新。");
        EXPECT_THAT(names_in(temp), IsEmpty());
    }

    Server server;
    StandIn installer = Release::installer(tools);
    const std::string& package = StandIn::program_bytes();
    std::vector<Json> progress;
    int exits = 0;
    Updater updater{{"https://site.example/latest.json", Release::public_key(), "0.1.205", [this] { ++exits; }}};
};

TEST_F(Updates, AVerifiedInstallerIsStartedAndTheProgramLeaves) {
    for (int round = 1; const auto* signature : {"maker.minisig", "legacy.minisig"}) {
        EXPECT_EQ(to_json(must(check({.body = Release{.signature_file = release_file(signature)}.feed()}))),
                  R"({"version":"99.0.0","notes":"<b>更快</b>","date":"2030-01-02T03:04:05Z"})"_json);
        server.expect("GET files.example/setup.exe", {.body = package});
        must(download());
        EXPECT_EQ(progress.back(),
                  must(Json::parse(
                      fmt::format(R"({{"downloadedBytes":{0},"totalBytes":{0},"percent":100}})", package.size()))));
        must(updater.install());

        const auto start = installer.wait_for_starts(round).at(round - 1);
        EXPECT_TRUE(content_of(on_windows ? start.program : to_path(start.arguments.at(0))) == package);
        EXPECT_EQ(exits, round++);
    }
}

TEST_F(Updates, OnlyANewerVersionIsOfferedAndALaterCheckWithdrawsIt) {
    for (const auto* version : {"0.1.206", "v0.2.0", "0.1.1000", "0.1.206-beta.1"})
        EXPECT_TRUE(must(check({.body = Release{version}.feed()}))) << version;
    for (const auto* version : {"0.1.205", "0.1.99", "0.1.205-rc.1", "0.1.205+7"})
        EXPECT_FALSE(must(check({.body = Release{version}.feed()}))) << version;
    EXPECT_FALSE(must(check({.status = 204})));
    EXPECT_EQ(error_of(download()), "没有可下载的更新，请先检查更新。");
}

TEST_F(Updates, OnlyTheReleaseThatTheLatestCheckOffersIsInstalled) {
    const std::pair<Reply, bool> second_checks[] = {
        {{.status = 204}, false},
        {{.body = Release{"0.1.205"}.feed()}, false},
        {{.status = 500}, false},
        {{.body = Release{.url = "https://files.example/other.exe"}.feed()}, false},
        {{.body = Release{.signature_file = release_file("legacy.minisig")}.feed()}, false},
        {{.body = Release{"99.0.0-rebuilt"}.feed()}, true},
    };
    for (int installs = 0; const auto& [reply, still_offered] : second_checks) {
        must(check({.body = Release().feed()}));
        server.expect("GET files.example/setup.exe", {.body = package});
        must(download());
        std::ignore = check(reply);
        if (still_offered) {
            must(updater.install());
            EXPECT_EQ(exits, ++installs);
        } else {
            expect_nothing_to_start();
        }
    }
    EXPECT_EQ(exits, 1);
}

TEST_F(Updates, ABrokenFeedIsAnError) {
    const std::pair<Reply, std::string> cases[] = {
        {{.status = 404}, "服务器返回 HTTP 404。"},
        {{.body = "<html>"}, "更新信息格式无效"},
        {{.body = R"({"version":"9.0.0","platforms":{}})"}, "windows-x86_64"},
        {{.body = replace_all(Release().feed(), "signature", "other")}, "signature"},
        {{.body = Release{"9.x.0"}.feed()}, "版本号无效"},
        {{.body = Release{"9.0"}.feed()}, "版本号无效"},
        {{.body = Release{"9.0.0.1"}.feed()}, "版本号无效"},
        {{.body = Release{.url = "http://files.example/setup.exe"}.feed()}, "必须使用 HTTPS"},
        {{.status = 302, .headers = {{"Location", "http://" + server.address()}}}, ""},
    };
    for (const auto& [feed, message] : cases)
        EXPECT_THAT(error_of(check(feed)), AllOf(StartsWith("检查更新失败："), HasSubstr(message)));
    EXPECT_THAT(error_of(Updater({"http://" + server.address()}).check()), HasSubstr("必须使用 HTTPS"));
}

TEST_F(Updates, ABadSignatureIsRefusedBeforeAnythingIsFetched) {
    const auto good = release_file("maker.minisig");
    const auto strangers = release_file("stranger.minisig");
    const auto key_line = [](const std::string& file) { return split_lines(file).at(1); };
    const auto under_our_key_id =
        to_base64(from_base64(key_line(good))->substr(0, 10) + from_base64(key_line(strangers))->substr(10));

    const std::pair<std::string, std::string> cases[] = {
        {"", "签名的格式无效。"},
        {good.substr(0, good.find("\ntrusted")), "签名的格式无效。"},
        {strangers, "签名来自另一把密钥。"},
        {replace_all(strangers, key_line(strangers), under_our_key_id), "签名的可信注释未通过验证。"},
        {replace_all(good, "release notes", "forged notes"), "签名的可信注释未通过验证。"},
    };
    for (const auto& [signature, message] : cases) {
        must(check({.body = Release{.signature_file = signature}.feed()}));
        EXPECT_EQ(error_of(download()), "更新包签名校验失败：" + message);
        expect_nothing_to_start();
    }
}

TEST_F(Updates, ADamagedPackageIsThrownAway) {
    auto tampered = package;
    tampered[tampered.size() / 2] ^= 1;
    const std::pair<Reply, std::string> cases[] = {
        {{.body = tampered}, "更新包签名校验失败：文件内容与签名不符。"},
        {{.body = package, .fault = Reply::Fault::cut_body}, "下载更新失败："},
        {{.status = 403}, "下载更新失败：服务器返回 HTTP 403。"},
    };
    must(check({.body = Release().feed()}));
    for (const auto& [reply, message] : cases) {
        server.expect("GET /setup.exe", reply);
        EXPECT_THAT(error_of(download()), StartsWith(message));
        expect_nothing_to_start();
    }
}

} // namespace
} // namespace helmwise::test
