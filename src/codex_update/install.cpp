/*
 * Carries out a complete Codex install, from the version check to the final progress message. The
 * download and its digest comparison come first, so a failure there leaves a running Codex alone;
 * only then are its processes stopped and the package installed. The outer function admits one run
 * at a time and records how it ended, while the inner one does the work and passes on the first
 * error. Both report to the user through the same progress channel.
 */
#include "codex_update/install.h"

#include "base/text.h"
#include "base/url.h"
#include "codex_install/managed_folder.h"
#include "codex_update/distribution.h"
#include "codex_update/install_failure.h"
#include "codex_update/package_download.h"
#include "ipc/single_run.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "process/client_processes.h"
#include "storage/folder_swap.h"
#include "storage/temporary_path.h"
#include "telemetry/operation.h"

namespace helmwise {
namespace {

// Used for naming the packages and for finding abandoned ones again, so both must change together.
// The process id follows it directly in the name.
constexpr std::string_view package_prefix = "ZARV-Codex-";

/// The version comes from the network: it must not lead out of the folder. Another instance may be downloading the
/// same version.
Path codex_package_file_path(std::string version) {
    // A version of "1.2/../3" becomes "1.2_.._3", which is a single file name and no longer a
    // path.
    std::ranges::replace_if(version, [](char c) { return c == '\\' || c == '/' || c == ':'; }, '_');
    return platform::temporary_folder() /
           to_path(fmt::format("{}{}-{}.msix", package_prefix, platform::current_process_id(), version));
}

/// An exit during a download leaves its package, which no later download of the same version replaces.
void remove_packages_of_dead_processes() {
    // The manifest files in distribution.cpp begin with the same prefix but end in .json, so the
    // extension check leaves them alone. A package that cannot be removed does not stop the
    // install.
    for (const auto& package : abandoned_folders(platform::temporary_folder(), package_prefix))
        if (package.extension() == ".msix")
            std::ignore = platform::remove_file(package);
}

Result<DownloadedPackage> fetch_package(const std::string& url, const CodexPackageFile& package,
                                        const InstallChannel& progress) {
    // Checked before any request. The mirror's address is built from a setting, so its scheme is
    // not fixed by this code.
    if (!is_https_url(url))
        return fail("下载 Codex 失败：下载地址必须使用 HTTPS");
    auto download = TRY(download_codex_package(url, package.path, progress));
    emit_install_progress(progress, {.stage = InstallStage::verifying,
                                     .detail = "下载完成，正在校验安装包…",
                                     .downloaded_bytes = download.downloaded_bytes,
                                     .total_bytes = download.total_bytes});
    // The computed digest is lower-case, but the manifest's may not be, hence the comparison
    // without case. A mismatch ends the run before Codex is stopped.
    if (package.sha256 && !equals_ignore_ascii_case(*package.sha256, download.sha256))
        return fail("Codex 安装包 SHA-256 校验失败，已拒绝安装");
    return download;
}

// Sent directly on the channel because this message also carries the install method. Notes, such
// as activation warnings, are appended to the success text instead of turning it into a failure.
void emit_install_complete(const InstallChannel& progress, const DownloadedPackage& download,
                           const CodexInstallOutcome& outcome) {
    const auto& path = outcome.install_path;
    const auto detail = outcome.notes.empty()
                            ? fmt::format("Codex 安装完成：{}", path)
                            : fmt::format("Codex 安装完成：{}；提示：{}", path, join(outcome.notes, "；"));
    progress.send({{InstallStage::complete, 100, detail, download.downloaded_bytes, download.total_bytes, path},
                   outcome.install_method});
}

Result<CodexInstallOutcome> install_latest(const InstallChannel& progress, const CodexInstallLimits& limits) {
    emit_install_progress(progress, {.stage = InstallStage::preparing, .detail = "正在检查 Codex 最新版本…"});
    const auto status = TRY(check_codex_latest_version());
    // A reference into status, which therefore has to live as long as version is used.
    const auto& version = status.latest_version.value();

    remove_packages_of_dead_processes();
    // Has to stay in scope until install_codex_package returns, since both install routes read the
    // package from this path.
    const TemporaryPath file(codex_package_file_path(version));
    const CodexPackageFile package{file.path(), version, status.expected_sha256};
    const auto download = TRY(fetch_package(status.download_url, package, progress));
    // Only now, with a package that can be installed: the user may be at work in the Codex that runs.
    TRY(kill_processes_by_name(client_process_names(ClientKind::codex)));
    // Runs after the processes are stopped and before the new install, so that an activation cut
    // short earlier is dealt with before another begins.
    recover_interrupted_activation(RunningCodex::stop);
    auto outcome = TRY(install_codex_package(package, progress, limits));
    emit_install_complete(progress, download, outcome);
    return outcome;
}

} // namespace

Result<> install_or_update_codex(const InstallChannel& progress, const CodexInstallLimits& limits) {
    static SingleRun installs;
    // Held until the function returns. A second call meanwhile gets this message as its error and,
    // because the operation record is created afterwards, leaves no record of its own.
    const auto turn = TRY(installs.begin("Codex 正在安装，请等待本次安装结束。"));

    const RecordedOperation operation("install", "codex.install");
    const auto outcome = install_latest(progress, limits);
    if (!outcome) {
        operation.failed(outcome.error(), classify_install_failure(outcome.error()));
        return std::unexpected(outcome.error());
    }
    // A success may still carry a code: it says why the compatible route was taken, and is empty
    // after a normal registration.
    operation.succeeded(std::string(id_of(outcome->install_method)), outcome->code);
    return {};
}

} // namespace helmwise
