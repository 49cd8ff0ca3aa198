#include "claude_desktop_update/commands.h"

#include "base/digest.h"
#include "kit/calls.h"
#include "kit/outbox.h"
#include "kit/server.h"
#include "kit/stand_in.h"
#include "kit/zip_builder.h"

namespace helmwise::test {
namespace {

Reply manifest_of(std::string_view package) {
    return {.body = fmt::format(R"({{"version":"1.2.3.0","sources":{{"windows":{{"x64":
                {{"url":"https://downloads.claude.ai/a.msix","contentLength":{},"sha256":"{}"}}}}}}}})",
                                package.size(), sha256_hex(package))};
}

class ClaudeDesktop : public Profile {
public:
    ClaudeDesktop() { put_file(portable, "old"); }

    Commands::Pending start(Reply manifest, Reply download) {
        server.expect("GET claude.zarv.example/latest/manifest", std::move(manifest));
        server.expect("GET claude.zarv.example/latest/win-x64", std::move(download));
        return commands.start("install_or_update_claude_desktop");
    }

    /// Leaves "stage detail" of each record in `lines`.
    Result<Json> install(Reply manifest, Reply download) {
        const auto run = start(std::move(manifest), std::move(download));
        auto answer = run.answer();
        records = run.progress();
        lines.clear();
        for (const auto& record : records)
            lines.push_back(*record["stage"].text() + " " + *record["detail"].text());
        return answer;
    }

    void windows_refuses() { powershell.when("RunAs", {step::exits(9)}).always({step::exits(1)}); }

    Server server;
    Commands commands{register_claude_desktop_update_commands};
    StandIn powershell{tools / "powershell.exe"};
    StandIn explorer{tools / "explorer.exe"};
    const std::string package = make_zip({{"app/claude.exe", "new"}});
    const Path portable = local_app_data / "ZARVPortable" / "Claude" / "app" / "claude.exe";
    std::vector<Json> records;
    std::vector<std::string> lines;
};

TEST_F(ClaudeDesktop, WindowsInstallsAVerifiedPackageThatCameWithoutAProxy) {
    set_variable("HTTPS_PROXY", "http://127.0.0.1:1");
    powershell.when("Get-AppxPackage -Name 'Claude'", {step::prints("1.2.3.0")});
    EXPECT_EQ(must(install(manifest_of(package), {.body = package})), Json());

    EXPECT_THAT(lines, ElementsAre("preparing 正在获取 Claude Desktop 最新版本信息…",
                                   "downloading 正在下载 Claude Desktop：0%",
                                   "downloading 正在下载 Claude Desktop：100%（0 / 0 MB）",
                                   "verifying 下载完成，正在校验安装包 v1.2.3.0…",
                                   "installing 正在安装 Claude Desktop…", "complete Claude Desktop v1.2.3.0 安装完成"));
    EXPECT_EQ(records.back()["percent"], 100);
    EXPECT_EQ(records.back()["downloadedBytes"], package.size());
    EXPECT_EQ(records.back()["totalBytes"], package.size());
    EXPECT_THAT(queued_outcomes(),
                ElementsAre("claude_desktop.install started", "claude_desktop.install succeeded msix"));
    EXPECT_THAT(names_in(temp), IsEmpty());
}

TEST_F(ClaudeDesktop, WithoutAManifestOrALengthWindowsStillGetsThePackage) {
    const Reply to_plain_http{.status = 302, .headers = {{"Location", "http://" + server.address()}}};
    must(install(to_plain_http, {.body = package, .declares_length = false}));
    EXPECT_THAT(lines, ElementsAre(StartsWith("preparing"), "downloading 正在下载 Claude Desktop：0%",
                                   "verifying 下载完成，正在校验安装包…", StartsWith("installing"),
                                   "complete Claude Desktop 安装完成"));
}

TEST_F(ClaudeDesktop, WhatWindowsRefusesBecomesThePortableCopy) {
    windows_refuses();
    must(install(manifest_of(package), {.body = package}));
    EXPECT_EQ(content_of(portable), "new");
    EXPECT_THAT(std::vector(lines.end() - 3, lines.end()),
                ElementsAre("portable 常规安装没成功，正在改用免安装的便携版…", "portable 正在解压便携版 100%",
                            "complete Claude Desktop v1.2.3.0 安装完成"));
    EXPECT_EQ(queued_outcomes().back(), "claude_desktop.install succeeded msix");
    EXPECT_THAT(names_in(temp), IsEmpty());
}

TEST_F(ClaudeDesktop, WhenBothRoutesFailThePackageIsOpenedAndTheOldCopyStays) {
    windows_refuses();
    const auto empty = make_zip({{"app/readme.txt", "x"}});
    const std::tuple<Reply, std::string, std::string, std::string> cases[] = {
        {manifest_of(empty), empty, "解包完成但没找到主程序", "install.permission"},
        {{.status = 404}, package, "发布清单没有提供可信的 SHA-256，安装包未经校验，已拒绝解包", "install.verify"},
    };
    for (std::size_t round = 0; const auto& [manifest, body, cause, code] : cases) {
        const auto message = error_of(install(manifest, {.body = body}));
        const auto opened = explorer.wait_for_starts(++round).back().arguments.at(0);
        EXPECT_EQ(message, "安装需要管理员权限，但提权请求没有成功（UAC 被取消或被策略拦截）\n\n便携版也没能部署：" +
                               cause +
                               "\n\n如果这台电脑的管理员权限被限制，请联系管理员后再试。\n\n已为你打开安装包：" +
                               opened + "\n在弹出窗口里点「安装」即可（Windows 会自己处理权限）。");
        EXPECT_EQ(lines.back(), "error " + message);
        EXPECT_EQ(content_of(to_path(opened)), body);
        EXPECT_EQ(content_of(portable), "old");
        EXPECT_EQ(queued_outcomes().back(), "claude_desktop.install failed " + code);
    }
}

TEST_F(ClaudeDesktop, APackageThatCannotBeOpenedIsNotSaidToBe) {
    windows_refuses();
    std::filesystem::remove(explorer.path());
    const auto empty = make_zip({{"app/readme.txt", "x"}});
    const auto message = error_of(install(manifest_of(empty), {.body = empty}));
    EXPECT_THAT(message, Not(HasSubstr("已为你打开")));
    const auto kept = names_in(temp);
    ASSERT_THAT(kept, ElementsAre(EndsWith(".msix")));
    EXPECT_THAT(message, HasSubstr("没能打开安装包（"));
    EXPECT_THAT(message,
                EndsWith(fmt::format("），它保存在：{}\n请在文件资源管理器中双击它，在弹出窗口里点「安装」即可。",
                                     temp / kept.front())));
}

TEST_F(ClaudeDesktop, ABadDownloadInstallsNothingAndLeavesNothing) {
    const std::tuple<Reply, std::string, std::string, std::string> cases[] = {
        {{.status = 404}, "安装包服务器返回错误（", "preparing", "install.failed"},
        {{.status = 302, .headers = {{"Location", "http://" + server.address()}}},
         "连接安装包服务器失败（",
         "preparing",
         "install.network"},
        {{.body = package, .fault = Reply::Fault::cut_body}, "下载中断：", "downloading", "install.network"},
        {{.body = "short"}, "安装包不完整：只收到 5 字节，", "error", "install.failed"},
        {{.body = std::string(package.size(), 'x')}, "安装包 SHA-256 校验失败，已拒绝安装", "error", "install.verify"},
    };
    for (const auto& [download, message, last_stage, code] : cases) {
        EXPECT_THAT(error_of(install(manifest_of(package), download)), StartsWith(message));
        EXPECT_THAT(lines.back(), StartsWith(last_stage));
        EXPECT_EQ(queued_outcomes().back(), "claude_desktop.install failed " + code);
        EXPECT_THAT(names_in(temp), IsEmpty());
    }
    for (const auto& start : powershell.starts())
        EXPECT_THAT(start.arguments.back(), Not(HasSubstr("Add-AppxPackage")));
}

TEST_F(ClaudeDesktop, EvenARunThatCannotDownloadRestoresACopyThatWasMovedAside) {
    const auto parent = local_app_data / "ZARVPortable";
    must(platform::rename_path(parent / "Claude", parent / "Claude.backup"));
    EXPECT_FALSE(install({.status = 404}, {.status = 404}));
    EXPECT_EQ(content_of(portable), "old");
}

TEST_F(ClaudeDesktop, ThePackagesOfDeadProcessesAreSweptAway) {
    StandIn other(tools / "other.exe");
    other.always({step::hangs()});
    const auto package_of = [](ProcessId owner) { return fmt::format("zarv-claude-{}-1.msix", owner); };
    const auto downloading = package_of(must(platform::Child::start({other.path()})).id());
    const auto handed_over = package_of(platform::current_process_id());
    for (const auto& name : {downloading, handed_over, package_of(4'000'000'001)})
        put_file(temp / name, "");
    EXPECT_FALSE(install({.status = 404}, {.status = 404}));
    EXPECT_THAT(names_in(temp), testing::UnorderedElementsAre(downloading, handed_over));
}

TEST_F(ClaudeDesktop, ASecondInstallIsRefusedWhileOneRuns) {
    powershell.when("Add-AppxPackage", {step::awaits(home / "go")});
    const auto first = start({.status = 404}, {.body = package});
    powershell.wait_for_starts();
    EXPECT_EQ(error_of(commands.call("install_or_update_claude_desktop")),
              "Claude Desktop 正在安装，请等待本次安装结束。");
    put_file(home / "go", "");
    must(first.answer());
}

} // namespace
} // namespace helmwise::test
