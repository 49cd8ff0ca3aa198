/*
 * Chooses between registering the package with Windows and making it the managed copy. A probe of
 * the machine comes first: any blocker leads straight to the compatible install, otherwise Windows
 * is asked. A refusal by Windows also leads to the compatible install, except when the package is
 * in use. The outcome records the route taken and, for the compatible one, the reason for it.
 */
#include "codex_update/package_install.h"

#include "base/text.h"
#include "codex_install/active_kind.h"
#include "codex_update/appx_registration.h"
#include "codex_update/capability_probe.h"
#include "codex_update/install_failure.h"
#include "process/runner.h"

namespace helmwise {
namespace {

// Holds only references to the arguments of install_codex_package, so it must not outlive that
// call.
struct PackageInstall {
    const CodexPackageFile& package;
    const InstallChannel& progress;
    const CodexInstallLimits& limits;

    Result<CodexInstallOutcome> through_windows(const std::vector<std::string>& notes) const {
        for (const auto& note : notes)
            say(InstallStage::installing, note);
        say(InstallStage::installing, "正在执行 Windows 标准安装，通常需要 1–3 分钟…");

        // Resolved before Windows is asked, so that a missing managed root ends the run while
        // nothing has been registered.
        const auto kind_file = active_kind_path(TRY(managed_codex_root()));
        if (const auto added = add_appx_package(package.path); !added)
            return after_refusal(added.error());
        // Windows has accepted the package by now, so running out of time here is an error and
        // does not start the compatible install on top of it.
        const auto location = TRY(wait_for_registered_codex(package.version, limits.registration));
        // Not sooner: the program may be closed meanwhile, and a managed copy would stay hidden behind no package.
        TRY(write_active_install_kind(kind_file, id_of(ActiveInstallKind::registered)));
        return CodexInstallOutcome{InstallMethod::appx, location};
    }

    // Windows is never asked on this path, so the blockers take the place of its refusal as both
    // reason and explanation.
    Result<CodexInstallOutcome> around_blockers(const std::string& blockers) const {
        say(InstallStage::portable,
            fmt::format("这台电脑的 Windows 应用部署走不通（{}），正在直接使用兼容安装…", blockers));
        return run_codex_compatible_install(fmt::format("Windows 应用部署能力不可用：{}", blockers),
                                            fmt::format("{}（{})", blockers, classify_install_failure(blockers)));
    }

    Result<CodexInstallOutcome> after_refusal(const std::string& refusal) const {
        constexpr std::string_view package_in_use = "0x80073d02";
        // Codex being open is something the user can resolve, so the run stops with that request
        // instead of switching to another kind of install. The text is lowered to match the
        // lower-case constant.
        if (to_ascii_lower(refusal).contains(package_in_use))
            return fail(
                "Codex 正在运行，Windows 未能自动关闭它。请保存正在进行的任务、退出 Codex 后重试。\n\nWindows 安装诊断：{}",
                windows_error_detail(refusal));

        say(InstallStage::installing, fmt::format("Windows 标准安装未成功（{}，{}），已自动改用兼容安装…",
                                                  appx_failure_remedy(refusal), classify_install_failure(refusal)));
        return run_codex_compatible_install(refusal, remedy_with_code(refusal));
    }

    // Both routes to the compatible install end here, and its failure is final. The activation's
    // warnings become the notes shown with success.
    Result<CodexInstallOutcome> run_codex_compatible_install(std::string_view reason,
                                                             std::string_view explanation) const {
        const auto activation = TRY(install_codex_compatible(package, limits.launch));
        // The code joins a short class and the explanation. A refusal with 0x80073CF3 gives
        // "0x80073cf3:", then the advice on missing frameworks with the same code in brackets.
        return CodexInstallOutcome{InstallMethod::portable, activation.launcher_path, activation.warnings,
                                   fmt::format("{}:{}", classify_install_failure(reason), explanation)};
    }

    void say(InstallStage stage, std::string detail) const {
        emit_install_progress(progress, {.stage = stage, .detail = std::move(detail)});
    }
};

} // namespace

Result<CodexInstallOutcome> install_codex_package(const CodexPackageFile& package, const InstallChannel& progress,
                                                  const CodexInstallLimits& limits) {
    const PackageInstall install{package, progress, limits};
    // The notes are shown only on the way through Windows; with blockers present they are dropped.
    const auto [blockers, notes] = probe_deployment_capability();
    return blockers.empty() ? install.through_windows(notes) : install.around_blockers(join(blockers, "；"));
}

} // namespace helmwise
