/*
 * Carries one installation from the release manifest to the finished app and records how it ended.
 * install_or_update_claude_desktop takes the single turn, clears up after earlier runs and calls
 * install_newest_release, which downloads, verifies and installs the package. If Windows does not
 * install it, the portable copy is tried, and after that the package is handed to the user. Errors
 * travel as messages for the user, and classify_claude_desktop_error sorts them by their wording,
 * so rewording a message can change its telemetry code.
 */
#include "claude_desktop_update/install.h"

#include "base/text.h"
#include "claude_desktop_update/package_download.h"
#include "claude_desktop_update/package_install.h"
#include "claude_portable/install.h"
#include "ipc/single_run.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "storage/folder_swap.h"
#include "storage/temporary_path.h"
#include "telemetry/operation.h"

namespace helmwise {
namespace {

using enum InstallStage;

constexpr std::string_view package_prefix = "zarv-claude-";

// The closing hyphen matters: without it, process 12 would take the packages of process 123 for
// its own.
std::string own_package_prefix() {
    return fmt::format("{}{}-", package_prefix, platform::current_process_id());
}

Path new_package_path() {
    return platform::temporary_folder() /
           fmt::format("{}{}.msix", own_package_prefix(), unix_nanoseconds() / 1'000'000);
}

/// An exit during a download leaves its package. One of this process was handed to the user, who may yet install it.
void remove_packages_of_dead_processes() {
    // A package that cannot be removed does not stop the installation, so the result is ignored.
    for (const auto& package : abandoned_folders(platform::temporary_folder(), package_prefix))
        if (package.extension() == ".msix" && !to_text(package.filename()).starts_with(own_package_prefix()))
            std::ignore = platform::remove_file(package);
}

/// Windows checks a package's signature. For what we unpack ourselves, the digest is the only check there is.
Result<Path> install_portable(const Path& package, const ClaudeDesktopRelease& release,
                              const ClientInstallChannel& progress) {
    if (!release.sha256)
        return fail("发布清单没有提供可信的 SHA-256，安装包未经校验，已拒绝解包");
    return install_claude_desktop_portable(package, portable_unpack_progress(progress));
}

/// Returns the message that tells the user so, or where the package is when it could not be opened.
std::string hand_over_to_user(TemporaryPath& package, std::string_view package_error, std::string_view portable_error) {
    package.keep();
    const auto tried = fmt::format("{}\n\n便携版也没能部署：{}\n\n如果这台电脑的管理员权限被限制，请联系管理员后再试。",
                                   package_error, portable_error);
    // Given a file, explorer.exe opens it as a double click would. A successful start does not
    // mean that the user installed anything, so the caller reports either message as an error.
    const auto opened =
        platform::Child::start({.program = "explorer.exe", .arguments = {to_text(package.path())}, .hidden = false});
    if (!opened)
        return fmt::format(
            "{}\n\n没能打开安装包（{}），它保存在：{}\n请在文件资源管理器中双击它，在弹出窗口里点「安装」即可。", tried,
            opened.error(), package.path());
    return fmt::format("{}\n\n已为你打开安装包：{}\n在弹出窗口里点「安装」即可（Windows 会自己处理权限）。", tried,
                       package.path());
}

Result<> install_newest_release(const ClientInstallChannel& progress) {
    progress.send({.stage = preparing, .detail = "正在获取 Claude Desktop 最新版本信息…"});
    // The release is not tested for failure. Without a version the messages just leave it out;
    // without a digest install_portable refuses to unpack.
    const auto release = read_claude_desktop_release(fetch_claude_desktop_manifest());
    const auto version_suffix = release.version ? " v" + *release.version : "";

    // hand_over_to_user calls keep() on this, so that the package outlasts this function and the
    // user can still open it.
    TemporaryPath package(new_package_path());
    const auto download =
        TRY(download_claude_desktop_package(claude_desktop_package_url(), release, package.path(), progress));
    // Defined after the download because each later report repeats its final sizes.
    const auto report = [&](InstallStage stage, std::string detail, std::optional<std::uint8_t> percent = {}) {
        progress.send({stage, percent, std::move(detail), download.size, download.total_bytes});
    };

    report(verifying, fmt::format("下载完成，正在校验安装包{}…", version_suffix));
    // Has to come before both ways of installing, which work on the same file.
    if (const auto verified = verify_claude_desktop_package(release, download); !verified)
        return emit_client_install_error(progress, verified.error());

    report(installing, "正在安装 Claude Desktop…");
    // The error stays in scope through the portable attempt, so that the user is told why each of
    // the two ways failed.
    if (const auto installed = install_claude_desktop_package(package.path(), release.version); !installed) {
        report(portable, "常规安装没成功，正在改用免安装的便携版…");
        if (const auto unpacked = install_portable(package.path(), release, progress); !unpacked)
            return emit_client_install_error(progress, hand_over_to_user(package, installed.error(), unpacked.error()));
    }
    report(complete, fmt::format("Claude Desktop{} 安装完成", version_suffix), 100);
    return {};
}

} // namespace

Result<> install_or_update_claude_desktop(const ClientInstallChannel& progress) {
    // Static, so that all calls in this process share it.
    static SingleRun installs;
    // `turn` is held until the function returns. A call that gets no turn leaves here, before it
    // records an operation or touches the files of the run in progress.
    const auto turn = TRY(installs.begin("Claude Desktop 正在安装，请等待本次安装结束。"));
    const RecordedOperation operation("install", "claude_desktop.install");
    recover_portable_claude(); // Even if this run never gets as far as the portable route.
    remove_packages_of_dead_processes();

    const auto outcome = install_newest_release(progress);
    if (outcome)
        operation.succeeded("msix");
    else
        operation.failed(outcome.error(), classify_claude_desktop_error(outcome.error()));
    return outcome;
}

// The first group that matches wins, so the order counts. The refusal in install_portable holds
// both "校验" and "拒绝" and has to come out as "install.verify", not "install.permission". Lower case
// lets "Access Denied" match "denied".
std::string_view classify_claude_desktop_error(std::string_view message) {
    const auto text = to_lower(message);
    if (contains_any(text, {"校验", "签名", "白名单"}))
        return "install.verify";
    if (contains_any(text, {"权限", "denied", "拒绝"}))
        return "install.permission";
    if (contains_any(text, {"连接", "下载", "中断", "超时", "timeout"}))
        return "install.network";
    return text.contains("空间") ? "install.disk" : "install.failed";
}

} // namespace helmwise
