#include "base/text.h"
#include "codex_update/commands.h"
#include "codex_update/releases.h"
#include "kit/calls.h"
#include "kit/server.h"

namespace helmwise::test {
namespace {

struct UpdateCheck : Profile {
    Server server;
    const Commands commands{register_codex_update_commands};
    const std::string manifest = distribution_manifest(std::string(64, 'a'));

    Json check(const std::string& document) {
        server.expect(manifest_request, {.body = document});
        return must(commands.call("check_codex_update"));
    }
};

TEST_F(UpdateCheck, SetsTheLatestVersionAgainstWhatIsInstalled) {
    auto status = R"({"installed":false,"installationType":null,"currentVersion":null,"latestVersion":"2.0.0.0",
        "platform":"windows","architecture":"x86_64","downloadUrl":"","available":true,
        "detail":"未检测到 Codex，可直接下载安装"})"_json;
    status.set("downloadUrl", official_url);
    EXPECT_EQ(check(manifest), status);

    put_managed_codex({.version = "1.9.0.0"});
    status.set("installed", true);
    status.set("installationType", "portable");
    status.set("currentVersion", "1.9.0.0");
    status.set("detail", "发现可用更新");
    EXPECT_EQ(check(manifest), status);

    StandIn powershell(tools / "powershell.exe");
    put_registered_codex(powershell, {.version = latest_version});
    status.set("installationType", "installed");
    status.set("currentVersion", latest_version);
    status.set("available", false);
    status.set("detail", "当前已是最新版本");
    EXPECT_EQ(check(manifest), status);
}

TEST_F(UpdateCheck, PointsToTheMirrorUnlessTheOfficialEntryIsBeyondDoubt) {
    const std::pair<std::string_view, std::string_view> changes[]{
        {"https://", "http://"},
        {"https://", "https://user@"},
        {".example/", ".example.evil.example/"},
        {".example/", ".example:8443/"},
        {"codex-msix-2/", "codex-msix-2/../../"},
        {"x64.msix", "arm64.msix"},
        {"x64.msix", "x64.msix?"},
        {"x64.msix", "x64.msix#a"},
        {R"("sha256": "a)", R"("sha256": "A)"},
        {"aaaa", "gggg"},
        {R"("2.0.0.0", "bytes")", R"("2.0.0", "bytes")"},
        {R"("bytes": 7)", R"("bytes": 8)"},
        {": 7", ": 0"},
        {": 7", ": 7.0"},
        {"packageMoniker", "other"},
    };
    for (const auto& [from, to] : changes)
        EXPECT_EQ(check(replace_all(manifest, from, to))["downloadUrl"], "https://mirror.zarv.example/latest/win-x64")
            << to;

    set_variable("PROCESSOR_ARCHITECTURE", "ARM64");
    EXPECT_EQ(check(manifest)["downloadUrl"], "https://mirror.zarv.example/latest/win-arm64");
}

TEST_F(UpdateCheck, AsksTheMirrorNextAndNamesWhatEachSourceDid) {
    server.expect(manifest_request, {.status = 500});
    server.expect(mirror_manifest_request, {.body = manifest});
    EXPECT_TRUE(commands.call("check_codex_update"));

    server.expect(manifest_request, {.body = "<html>"});
    server.expect(mirror_manifest_request, {.body = R"({"sources":{"windows":{"version":"  "}}})"});
    const auto error = error_of(commands.call("check_codex_update"));
    EXPECT_THAT(error, StartsWith("读取 Codex 版本信息失败，所有来源均不可用：portal.zarv.example: JSON 解析失败（"));
    EXPECT_THAT(error, EndsWith("）；mirror.zarv.example: 返回内容缺少有效的 sources.windows.version"));
}

TEST_F(UpdateCheck, TakesNoManifestOverPlainHttp) {
    server.expect(manifest_request, {.status = 302, .headers = {{"Location", "http://" + server.address() + "/"}}});
    server.expect(mirror_manifest_request, {.status = 404});
    EXPECT_THAT(error_of(commands.call("check_codex_update")), HasSubstr("mirror.zarv.example: HTTP 状态失败（"));
}

TEST_F(UpdateCheck, ReachesASilentSourceThroughTheSystemDownload) {
    StandIn(tools / "curl.exe").always({step::writes(argument_after("--output"), manifest)});
    server.expect(manifest_request, {.fault = Reply::Fault::hang_up});
    EXPECT_EQ(must(commands.call("check_codex_update"))["latestVersion"], latest_version);
    EXPECT_THAT(names_in(temp), IsEmpty());
}

} // namespace
} // namespace helmwise::test
