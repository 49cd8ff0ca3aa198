#include "codex_install/discovery.h"
#include "codex_install/managed_metadata.h"
#include "codex_update/compatible_install.h"
#include "codex_update/package_unpack.h"
#include "codex_update/releases.h"
#include "process/client_processes.h"

namespace helmwise::test {
namespace {

const Step shows_app_window = step::opens_window("Chrome_WidgetWin_1");

struct CompatibleInstall : Profile {
    const Path managed = put_managed_codex({.version = "1.0.0.0"});
    const Path programs = managed.parent_path();
    const Path package = temp / "package.msix";
    StandIn codex = StandIn::named("Codex.exe");

    CompatibleInstall() { StandIn(tools / "taskkill.exe").always({step::acts_as_taskkill()}); }

    Result<ManagedActivation> install(const std::string& bytes = runnable_package(), Duration limit = 30s) const {
        put_file(package, bytes);
        return install_codex_compatible({package, latest_version, sha256_hex(bytes)}, limit);
    }

    void expect_old_copy_alone() const {
        EXPECT_EQ(installed_codex_version(), "1.0.0.0");
        EXPECT_THAT(names_in(programs), ElementsAre("Codex"));
    }
};

TEST_F(CompatibleInstall, FlattensTheAppFolderAndDecodesItsNamesOnce) {
    const auto folder = temp / "unpacked";
    put_file(package, runnable_package());
    must(unpack_codex_package(must(platform::File::open(package, platform::File::Mode::read)), folder));
    EXPECT_THAT(names_in(folder), ElementsAre("@scope", "AppxManifest.xml", "Codex.exe", "empty", "resources"));
    EXPECT_THAT(names_in(folder / "@scope"), ElementsAre("c++ 澄%40"));
    EXPECT_EQ(content_of(folder / "resources" / "app.asar"), "archive");
}

TEST_F(CompatibleInstall, RefusesABadPackageAndLeavesNothingOfIt) {
    constexpr std::uint32_t gibibyte = 1 << 30;
    const auto manifest = package_manifest();
    const ZipFile launcher{"app/Codex.exe", "program"};
    const auto huge = [&](std::string name) { return ZipFile{.name = std::move(name), .declared_size = gibibyte}; };
    const std::pair<std::vector<ZipFile>, std::string> cases[]{
        {std::vector<ZipFile>(20'001, {"a"}), "Codex 安装包文件数量超限"},
        {{launcher}, "Codex 安装包缺少 manifest"},
        {{{manifest.name, "target", 0xA1FF}}, "Codex 安装包的 manifest 不是普通文件"},
        {{{manifest.name, "", 0, (4 << 20) + 1}}, "Codex 安装包 manifest 超过大小限制"},
        {{{manifest.name, "\xFF"}}, "Codex 安装包 manifest 不是有效 UTF-8"},
        {{manifest, launcher, {"app\\..\\..\\escaped"}}, "Codex 安装包包含不安全路径"},
        {{manifest, launcher, {"/outside"}}, "Codex 安装包包含不安全路径"},
        {{manifest, launcher, {"app/Codex.exe:stream"}}, "Codex 安装包包含不安全路径"},
        {{manifest, launcher, {"app/nul.txt"}}, "Codex 安装包包含不安全路径"},
        {{manifest, launcher, {"app/%2E%2E/%2e%2e/escaped"}}, "Codex 安装包包含不安全路径"},
        {{manifest, launcher, {"app/a%5C..%5C..%5Cescaped"}}, "Codex 安装包包含不安全路径"},
        {{manifest, launcher, {"app/%FF"}}, "Codex 安装包包含不安全路径"},
        {{manifest, {"assets/big", "", 0, gibibyte + 1}}, "Codex 安装包包含超大文件"},
        {{manifest, {"app/link", "target", 0xA1FF}}, "Codex 安装包包含非普通文件或目录"},
        {{manifest, {"app/folder", "", 0x41FF}}, "Codex 安装包包含非普通文件"},
        {{manifest, huge("app/a"), huge("app/b"), huge("app/c"), {"app/d", "1"}},
         "Codex 安装包 app 内容超过 3 GiB 解压上限"},
        {{manifest, huge("app/a"), huge("app/b"), huge("app/c"), huge("assets/d")}, "app/a 的实际大小与声明不符"},
        {{manifest, launcher, {"app/more", "than declared", 0, 4}}, "app/more 的实际大小与声明不符"},
        {{manifest, launcher, {"app/CODEX.exe"}}, "Codex 安装包包含重复路径"},
        {{manifest, launcher, {"%61pp/Codex%2Eexe"}}, "Codex 安装包包含重复路径"},
        {{manifest, launcher, {"app/É"}, {"app/é"}}, "Codex 安装包包含重复路径"},
        {{manifest, {"app/Codex.exe/"}}, "Codex 安装包的启动程序不是普通文件"},
        {{manifest, {"app/other.exe"}}, "解包后未找到真实 Codex 启动程序"},
        {{package_manifest({.version = "2.0.0"}), launcher}, "受管兼容安装版本与下载版本不一致"},
    };
    for (const auto& [files, message] : cases) {
        SCOPED_TRACE(message);
        EXPECT_EQ(error_of(install(make_zip(files))), message);
        expect_old_copy_alone();
    }
    EXPECT_EQ(error_of(install("no archive")), "Codex 安装包不是有效的 MSIX：Not a zip archive");
    expect_old_copy_alone();
}

TEST_F(CompatibleInstall, UnpacksNothingThatIsNotVouchedFor) {
    put_file(package, runnable_package());
    EXPECT_EQ(error_of(install_codex_compatible({package, latest_version}, 1s)),
              "Codex 安装包缺少 SHA-256，已拒绝兼容安装");
    EXPECT_EQ(error_of(install_codex_compatible({package, latest_version, sha256_hex("another")}, 1s)),
              "Codex 安装包 SHA-256 与受管元数据不一致");
}

TEST_F(CompatibleInstall, SparesAFolderThatIsNotOurs) {
    must(platform::remove_file(managed / ".codex-managed"));
    EXPECT_EQ(error_of(install()), "现有 Codex 安装目录不是受管安装，已停止覆盖以保护原有文件：" + to_text(managed));
    EXPECT_THAT(names_in(programs), ElementsAre("Codex"));
    EXPECT_THAT(names_in(managed), ElementsAre("AppxManifest.xml", "Codex.exe"));
}

TEST_F(CompatibleInstall, RollsBackACopyThatCrashesAndQuotesTheEndOfItsLog) {
    std::string tail;
    for (int count = 0; count < 1200; ++count)
        tail += "错";
    codex.always({step::prints("dropped"), step::complains(tail + "\n"), step::exits(3)});
    EXPECT_EQ(error_of(install()),
              fmt::format("受管 Codex 健康检查失败：受管 Codex 启动检查失败（退出码 3）；进程输出：{}（完整日志：{}）",
                          tail, managed / "codex-launch.log"));
    EXPECT_EQ(codex.starts().size(), 1);
    expect_old_copy_alone();
}

TEST_F(CompatibleInstall, ReportsBothTriesAndLeavesNoFolderWhereThereWasNone) {
    must(platform::remove_tree(managed));
    codex.when("--no-sandbox", {step::exits(2)}).always({step::complains("ERR_FAILED"), step::exits(1)});
    EXPECT_THAT(
        error_of(install()),
        HasSubstr(
            "（退出码 2）；按常规参数那次是这样失败的：受管 Codex 启动检查失败（退出码 1）；进程输出：ERR_FAILED"));
    EXPECT_THAT(names_in(programs), IsEmpty());
}

TEST_F(CompatibleInstall, EndsACopyThatShowsOnlyADialog) {
    codex.always({step::opens_window("#32770"), step::hangs()});
    EXPECT_EQ(error_of(install(runnable_package(), 1s)),
              "受管 Codex 健康检查失败：受管 Codex 未在限定时间内出现真实进程和窗口");
    EXPECT_FALSE(is_any_process_running({"Codex.exe"}));
    expect_old_copy_alone();
}

TEST_F(CompatibleInstall, RecoversFromADeathBetweenItsRenamesButRevivesNoLeftover) {
    const auto swap = new_managed_swap(managed);
    must(platform::rename_path(managed, swap.backup));
    EXPECT_EQ(installed_codex_version(), std::nullopt);

    put_file(swap.staged / "Codex.exe", "new");
    put_file(programs / ".Codex-stage-4000000001-1" / "Codex.exe", "half unpacked");
    expect_old_copy_alone();
}

struct CompatibleInstallWithWindows : CompatibleInstall {
    void SetUp() override {
        if (!on_windows)
            GTEST_SKIP() << "Only Windows has top-level windows";
    }
};

TEST_F(CompatibleInstallWithWindows, RemembersThatTheCopyNeedsNoSandboxAndClearsOldBackups) {
    put_file(programs / ".Codex-backup-4000000001-1" / "Codex.exe", "");
    codex.when("--no-sandbox", {shows_app_window, step::hangs()})
        .always({step::complains("Failed to load bundle"), step::exits(1)});
    EXPECT_EQ(must(install()).launcher_path, managed / "Codex.exe");

    const auto metadata = must(read_verified_managed_metadata(managed));
    EXPECT_EQ(metadata.no_sandbox, true);
    EXPECT_EQ(metadata.source_sha256, sha256_hex(runnable_package()));
    EXPECT_EQ(metadata.entry_sha256, sha256_hex(StandIn::program_bytes()));
    EXPECT_TRUE(is_any_process_running({"Codex.exe"}));
    EXPECT_THAT(names_in(programs), ElementsAre(".codex-active-kind", "Codex"));
}

TEST_F(CompatibleInstallWithWindows, CountsAnotherCodexsWindowOnlyAfterAQuietHandOver) {
    const auto ready = temp / "ready";
    codex.when("other", {shows_app_window, step::writes(ready, ""), step::hangs()});
    must(platform::Child::start({put_codex_package_folder() / "app" / "Codex.exe", {"other"}}));
    ASSERT_TRUE(wait_until([&] { return platform::path_exists(ready); }, 30s, 20ms));

    codex.forget_rules().always({step::opens_window("#32770"), step::pauses(3s)});
    EXPECT_THAT(error_of(install(runnable_package(), 6s)), EndsWith("未在限定时间内出现真实进程和窗口"));
    codex.forget_rules();
    EXPECT_EQ(error_of(install()), "(no error)");
}

TEST_F(CompatibleInstallWithWindows, KeepsBothCopiesWhenTheNewOneRunsButCannotBeMadeActive) {
    put_file(programs / ".codex-active-kind" / "in the way", "");
    codex.always({shows_app_window, step::hangs()});
    const auto error = error_of(install());
    EXPECT_THAT(error, StartsWith("提交 Codex 安装状态失败：记录 Codex 当前安装类型失败："));
    EXPECT_THAT(
        error,
        EndsWith("请退出 Codex 后重试；回滚旧版失败：新版本仍占用安装目录，旧版备份已保留；受管安装需要人工修复"));
    EXPECT_EQ(must(read_verified_managed_metadata(managed)).version, latest_version);
    EXPECT_THAT(names_in(programs), testing::Contains(StartsWith(".Codex-backup-")));
}

} // namespace
} // namespace helmwise::test
