#include "base/text.h"
#include "codex_install/discovery.h"
#include "codex_install/managed_metadata.h"
#include "codex_update/commands.h"
#include "codex_update/install.h"
#include "codex_update/package_download.h"
#include "codex_update/releases.h"
#include "kit/calls.h"
#include "kit/outbox.h"
#include "kit/server.h"
#include "platform/environment.h"
#include "process/client_processes.h"

namespace helmwise::test {
namespace {

constexpr char registration[] = "Add-AppxPackage -Path";
constexpr char version_query[] = "-First 1).Version";
const std::string package_request = replace_all(official_url, "https://", "GET ");

void copy_tree(const Path& from, const Path& to) {
    if (!platform::is_folder(from))
        return put_file(to, content_of(from));
    for (const auto& name : names_in(from))
        copy_tree(from / to_path(name), to / to_path(name));
}

/// Every run begins with an older managed copy as the active Codex.
struct CodexInstaller : Profile {
    Server server;
    const Commands commands{register_codex_update_commands};
    StandIn powershell{tools / "powershell.exe"};
    StandIn codex = StandIn::named("Codex.exe");
    const Path managed = put_managed_codex({.version = "1.0.0.0"});
    const Path kind_file = put_active_kind("portable");
    std::vector<Json> records;
    const InstallChannel channel{[this](Json record) { records.push_back(std::move(record)); }};

    void publish(const std::string& package) {
        server.expect(manifest_request, {.body = distribution_manifest(sha256_hex(package))});
        server.expect(package_request, {.body = package});
    }

    void probe_finds(std::string_view more = "") {
        const auto report = fmt::format("addAppxPackage=True\nappxSvcExists=True\nappxSvcStatus=Running\n{}", more);
        powershell.when("languageMode", {step::writes(string_after("$out = "), report)});
    }

    Result<Json> install() {
        const auto call = commands.start("install_or_update_codex");
        const auto answer = call.answer();
        records = call.progress();
        return answer;
    }

    /// "stage method detail", without the download's.
    std::vector<std::string> story() const {
        std::vector<std::string> lines;
        for (const auto& record : records) {
            const auto [step, method] = must(from_json<InstallProgress>(record));
            if (step.stage != InstallStage::downloading)
                lines.push_back(fmt::format("{} {} {}", id_of(step.stage), method ? id_of(*method) : "-", step.detail));
        }
        return lines;
    }

    void expect_nothing_changed() const {
        EXPECT_EQ(installed_codex_version(), "1.0.0.0");
        EXPECT_THAT(names_in(managed.parent_path()), ElementsAre(".codex-active-kind", "Codex"));
        EXPECT_THAT(names_in(temp), IsEmpty());
    }
};

TEST_F(CodexInstaller, StopsCodexAndRegistersThePackageWithWindows) {
    StandIn(tools / "taskkill.exe").always({step::acts_as_taskkill()});
    StandIn(home / "ChatGPT.exe").always({step::hangs()}).launch();
    // What the downloads of a process that died and of one that runs have left.
    StandIn other(tools / "other.exe");
    other.always({step::hangs()});
    const auto running = must(platform::Child::start({other.path()}));
    const auto of_running = fmt::format("ZARV-Codex-{}-{}.msix", running.id(), latest_version);
    put_file(temp / of_running, "");
    put_file(temp / fmt::format("ZARV-Codex-4000000001-{}.msix", latest_version), "");
    publish("package");
    probe_finds();
    powershell
        .when(registration, {step::copies(string_after("-Path "), home / "registered"),
                             step::copies(kind_file, home / "kind meanwhile"), step::prints("0|ok\r\n")})
        .when(version_query, {step::prints("2.0.0.0\r\n")});
    const auto folder = put_registered_codex(powershell, {.version = latest_version});

    EXPECT_EQ(must(install()), Json());
    EXPECT_FALSE(is_any_process_running({"ChatGPT.exe"}));
    EXPECT_EQ(content_of(home / "registered"), "package");
    const auto own_package = fmt::format("ZARV-Codex-{}-{}.msix", platform::current_process_id(), latest_version);
    const auto registers_own_package = Contains(AllOf(HasSubstr(registration), HasSubstr(own_package)));
    EXPECT_THAT(powershell.starts(), Contains(Field(&Start::arguments, registers_own_package)));
    EXPECT_EQ(content_of(home / "kind meanwhile"), "portable");
    EXPECT_EQ(content_of(kind_file), "registered");
    EXPECT_THAT(story(), ElementsAre("preparing - 正在检查 Codex 最新版本…", "verifying - 下载完成，正在校验安装包…",
                                     StartsWith("installing appx 没查到旁加载策略设置"),
                                     "installing appx 正在执行 Windows 标准安装，通常需要 1–3 分钟…",
                                     "complete appx Codex 安装完成：" + to_text(folder)));
    const auto last = must(from_json<InstallProgress>(records.back())).step;
    EXPECT_EQ(std::tie(last.percent, last.downloaded_bytes, last.total_bytes, last.install_path),
              std::tuple(100, 7U, 7U, folder));
    EXPECT_THAT(queued_outcomes(), ElementsAre("codex.install started", "codex.install succeeded appx"));
    EXPECT_THAT(names_in(temp), ElementsAre(of_running));
}

TEST_F(CodexInstaller, FallsBackToAManagedCopyWhenWindowsRefuses) {
    if (!on_windows)
        GTEST_SKIP() << "Only Windows has top-level windows";
    put_active_kind("registered");
    publish(runnable_package());
    probe_finds();
    powershell.when(registration, {step::prints("80073CFF|policy")});
    codex.always({step::opens_window("Chrome_WidgetWin_1"), step::hangs()});
    // The Codex of the check stays, with what the user's environment holds now.
    put_file(home / ".codex" / "config.toml", "model_provider = \"zarv_route\"\n");
    set_variable("ZARV_API_KEY", "sk-removed");
    must(must(platform::UserEnvironment::open()).set("ZARV_API_KEY", "sk-secret"));

    must(install());
    EXPECT_THAT(
        codex.wait_for_starts().at(0).variables,
        testing::AllOf(testing::Contains("ZARV_API_KEY=sk-secret"), Not(testing::Contains(HasSubstr("sk-removed")))));
    EXPECT_EQ(installed_codex_version(), latest_version);
    EXPECT_EQ(must(read_managed_metadata(managed)).no_sandbox, false);
    EXPECT_THAT(story(), testing::Contains(EndsWith("设为 1，0x80073cff），已自动改用兼容安装…")));
    EXPECT_EQ(story().back(), "complete portable Codex 安装完成：" + to_text(managed / "Codex.exe"));
    EXPECT_THAT(queued_outcomes().at(1), StartsWith("codex.install succeeded 0x80073cff:系统策略不让旁加载"));
    EXPECT_THAT(queued_outcomes().at(1), EndsWith(" portable"));
    EXPECT_THAT(names_in(managed.parent_path()), ElementsAre(".codex-active-kind", "Codex"));
}

TEST_F(CodexInstaller, GoesAroundABlockerAndKeepsTheOldCopyWhenTheNewOneCrashes) {
    publish(runnable_package());
    probe_finds("allowAllTrustedApps=0");
    powershell.when(registration, {step::writes(temp / "tried all the same", "")});
    codex.always({step::exits(1)});

    EXPECT_EQ(error_of(install()), "受管 Codex 健康检查失败：受管 Codex 启动检查失败（退出码 1）");
    EXPECT_THAT(story().back(), StartsWith("portable portable 这台电脑的 Windows 应用部署走不通（系统策略禁止旁加载"));
    EXPECT_THAT(queued_outcomes(), ElementsAre("codex.install started", "codex.install failed install_failed"));
    expect_nothing_changed();
}

TEST_F(CodexInstaller, TheUpdateCheckUndoesAnInstallThatEndedInItsLaunchCheckButNoneThatRuns) {
    const auto programs = managed.parent_path();
    const auto current_version = [&] {
        server.expect(manifest_request, {.body = distribution_manifest("")});
        return must(commands.call("check_codex_update"))["currentVersion"];
    };
    publish(runnable_package());
    probe_finds("allowAllTrustedApps=0");
    codex.always({step::awaits(home / "go"), step::exits(1)});
    const auto run = commands.start("install_or_update_codex");
    codex.wait_for_starts();
    recover_unless_locked(managed, [] { ADD_FAILURE() << "The install holds no lock"; });
    copy_tree(programs, home / "as an end leaves it");
    put_file(home / "go", "");
    EXPECT_FALSE(run.answer());

    must(platform::remove_tree(programs));
    must(platform::rename_path(home / "as an end leaves it", programs));
    {
        const auto running_install = must(lock_installation(managed));
        EXPECT_EQ(current_version(), latest_version);
    }
    EXPECT_EQ(current_version(), "1.0.0.0");
    expect_nothing_changed();
}

TEST_F(CodexInstaller, KeepsTheActiveKindHoweverTheWindowsRouteFails) {
    const struct {
        std::string_view result, version, message;
    } cases[]{
        {"noise\n80073D02 | in use", "",
         "Codex 正在运行，Windows 未能自动关闭它。请保存正在进行的任务、退出 Codex 后重试。\n\n"
         "Windows 安装诊断：in use (HRESULT=0x80073D02)"},
        {"0|", "1.5.0.0", "Windows 尚未注册 Codex 2.0.0.0。请安装系统更新、重启 Windows 后重试。"},
        {"0|ok", latest_version, "Codex 已注册，但未能读取 Windows 安装位置"},
        {"00000000|ok", latest_version, "Codex 安装包缺少 manifest"},
        {"", latest_version, "Codex 安装包缺少 manifest"},
    };
    for (const auto& [result, version, message] : cases) {
        publish(make_zip({{"file"}}));
        powershell.forget_rules()
            .when(registration, {step::prints(result)})
            .when(version_query, {step::prints(version)});
        probe_finds();
        EXPECT_EQ(error_of(install_or_update_codex(channel, {.registration = 0s})), message);
        expect_nothing_changed();
    }
}

TEST_F(CodexInstaller, InstallsNothingFromAWrongOrCutOffDownloadAndStopsNoCodexForIt) {
    const auto taskkill = StandIn(tools / "taskkill.exe").always({step::acts_as_taskkill()});
    StandIn(home / "ChatGPT.exe").always({step::hangs()}).launch();
    const auto manifest = distribution_manifest(sha256_hex("package"));
    // A version that led out of the folder would write over a file above it, then remove it. Windows takes either
    // slash.
    for (const auto& [version, reached] :
         {std::pair{"/../../2", "2.msix"}, {R"(2.0.0.0\\..\\..\\escaped)", "escaped.msix"}}) {
        put_file(root / reached, "mine");
        server.expect(manifest_request, {.body = replace_all(manifest, " 2.0.0.0 ", version)});
        server.expect(package_request, {.body = "tampered"});
        EXPECT_EQ(error_of(install()), "Codex 安装包 SHA-256 校验失败，已拒绝安装");
        EXPECT_EQ(content_of(root / reached), "mine") << version;
    }

    server.expect(manifest_request, {.body = manifest});
    server.expect(package_request, {.body = "package", .fault = Reply::Fault::cut_body});
    const auto error = error_of(install());
    EXPECT_THAT(error, StartsWith("下载 Codex 失败：读取 Codex 安装包失败："));
    EXPECT_THAT(error, EndsWith("；Windows 系统下载组件 curl.exe 不存在"));

    server.expect(manifest_request, {.status = 503});
    server.expect(mirror_manifest_request, {.status = 503});
    EXPECT_THAT(error_of(install()), StartsWith("读取 Codex 版本信息失败"));

    EXPECT_THAT(queued_outcomes(), ElementsAre("codex.install started", "codex.install failed sha_256",
                                               "codex.install started", "codex.install failed sha_256",
                                               "codex.install started", "codex.install failed download_failed",
                                               "codex.install started", "codex.install failed install_failed"));
    expect_nothing_changed();
    EXPECT_THAT(taskkill.starts(), IsEmpty());
    EXPECT_TRUE(is_any_process_running({"ChatGPT.exe"}));
}

TEST_F(CodexInstaller, RefusesASecondRun) {
    server.expect_with(manifest_request, [&](const Request&) {
        EXPECT_EQ(error_of(commands.call("install_or_update_codex")), "Codex 正在安装，请等待本次安装结束。");
        return Reply{.status = 503};
    });
    server.expect(mirror_manifest_request, {.status = 503});
    EXPECT_THAT(error_of(install()), StartsWith("读取 Codex 版本信息失败"));
    EXPECT_EQ(queued_outcomes().size(), 2);
}

TEST_F(CodexInstaller, ReportsADownloadOnceAPercentOrByTheMegabyte) {
    const std::string kibibyte(1024, 'x');
    server.expect(package_request, {.body = kibibyte, .repeat = 4096});
    must(download_codex_package(official_url, temp / "package", channel));
    EXPECT_LE(records.size(), 102);
    EXPECT_EQ(records.front()["detail"], "正在下载 Codex：0%");
    EXPECT_EQ(records.back(), R"({"stage":"downloading","percent":100,"detail":"正在下载 Codex：100%",
        "downloadedBytes":4194304,"totalBytes":4194304,"installPath":null,"installMethod":null})"_json);

    records.clear();
    server.expect(package_request, {.body = kibibyte, .declares_length = false, .repeat = 11 * 1024});
    EXPECT_EQ(must(download_codex_package(official_url, temp / "package", channel)).total_bytes, std::nullopt);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.back()["detail"], "正在下载 Codex：已接收 10 MB");
}

TEST_F(CodexInstaller, HandsAFailedDownloadToTheSystem) {
    StandIn(tools / "curl.exe").always({step::writes(argument_after("--output"), "package")});
    const Reply into_the_clear{.status = 307, .headers = {{"Location", fmt::format("http://{}/", server.address())}}};
    for (const auto& reply : {Reply{.status = 404}, into_the_clear}) {
        server.expect(package_request, reply);
        const auto download = must(download_codex_package(official_url, temp / "package", channel));
        EXPECT_EQ(download.sha256, sha256_hex("package"));
        EXPECT_EQ(download.total_bytes, 7);
    }
    EXPECT_EQ(records.at(0)["detail"], "应用内下载中断，正在使用 Windows 系统下载继续…");
}

} // namespace
} // namespace helmwise::test
