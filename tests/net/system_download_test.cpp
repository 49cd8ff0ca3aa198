#include "kit/stand_in.h"
#include "net/system_download.h"

namespace helmwise::test {
namespace {

struct SystemDownload : Profile {
    const Path file = temp / "下载.bin";

    std::string download(const std::string& url = "https://a.example/x") const {
        return error_of(download_with_system_curl(url, file, 60s));
    }
};

TEST_F(SystemDownload, RunsTheSystemsCurlOverHttpsOnly) {
    StandIn curl(tools / "curl.exe");
    curl.always({step::writes(argument_after("--output"), "bytes")});
    // Refused before curl is started: the first recorded start below belongs to the https address.
    EXPECT_EQ(download("http://a.example/x"), "Windows 系统下载仅允许 HTTPS 地址");
    EXPECT_EQ(download(), "(no error)");
    EXPECT_EQ(content_of(file), "bytes");
    EXPECT_THAT(curl.starts().at(0).arguments,
                ElementsAre("--ssl-no-revoke", "--fail", "--location", "--proto", "=https", "--proto-redir", "=https",
                            "--silent", "--show-error", "--connect-timeout", "20", "--max-time", "60", "--output",
                            to_text(file), "--url", "https://a.example/x"));
}

TEST_F(SystemDownload, SaysWhyThereIsNoFile) {
    EXPECT_EQ(download(), "Windows 系统下载组件 curl.exe 不存在");

    StandIn(tools / "curl.exe").once_when("", {step::complains("curl: (22) 404\n"), step::exits(22)});
    EXPECT_EQ(download(), "Windows 系统下载失败：curl: (22) 404");
    put_file(file, "of an earlier run");
    EXPECT_EQ(download(), "Windows 系统下载未生成文件");

    set_variable("SystemRoot", std::nullopt);
    set_variable("WINDIR", std::nullopt);
    EXPECT_EQ(download(), "Windows 系统目录不可用");
    // WINDIR alone is enough to find curl. The message moves on from the missing folder to the
    // missing file, which shows that curl was run.
    set_variable("WINDIR", to_text(tools.parent_path()));
    EXPECT_EQ(download(), "Windows 系统下载未生成文件");
}

} // namespace
} // namespace helmwise::test
