#include "client_runtime/uninstall.h"

#include "base/text.h"
#include "client_discovery/executables.h"
#include "codex_install/active_kind.h"
#include "codex_install/discovery.h"
#include "codex_install/managed_folder.h"
#include "codex_localization/removal.h"
#include "codex_localization/shortcut.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "process/client_processes.h"
#include "process/powershell.h"
#include "storage/user_folders.h"

namespace helmwise {
namespace {

constexpr std::string_view remove_packages_script = R"ps(
$ErrorActionPreference = 'SilentlyContinue'
$names = @('OpenAI.Codex', 'OpenAI.Codex_customer-install', 'OpenAI.Codex.ZARV')
foreach ($name in $names) {
  $packages = @(Get-AppxPackage -Name $name)
  foreach ($package in $packages) {
    try {
      Remove-AppxPackage -Package $package.PackageFullName -ErrorAction Stop
      Write-Output ('removed|' + $name + '|' + $package.Version)
    } catch {
      Write-Output ('failed|' + $name + '|' + $_.Exception.Message)
    }
  }
}
Write-Output 'done'
)ps";

/// The refusals of Windows come back as notes, unless they are all there is to report.
Result<ClientUninstallResult> remove_codex_packages() {
    const auto command = powershell_task(fmt::format("\n{}{}", powershell_utf8_output, remove_packages_script));
    const auto run = TRY(explain(run_process_with_timeout(command, no_time_limit), "调用系统卸载组件失败：{}"));
    const auto output = replace_all(decode_utf8_lossy(run.standard_output), utf8_bom, "");

    ClientUninstallResult result{ClientKind::codex};
    for (const auto line : split_lines(output)) {
        const auto [verdict, rest] = split_once(trim(line), "|").value_or(std::pair("", ""));
        const auto [package, detail] = split_once(rest, "|").value_or(std::pair(rest, ""));
        const auto name = package.empty() ? "OpenAI.Codex" : package;
        if (verdict == "removed")
            result.removed.emplace_back(trim(fmt::format("商店包 {} {}", name, split(detail, "|").front())));
        else if (verdict == "failed")
            result.notes.push_back(fmt::format("{} 卸载失败：{}", name, detail.empty() ? "系统拒绝卸载" : detail));
    }
    if (result.removed.empty() && !result.notes.empty())
        return fail("{}", result.notes.front());
    return result;
}

constexpr std::string_view no_codex = "没有找到可卸载的 Codex 安装（既没有商店包，也没有便携版目录）。";

/// A step that fails ends the uninstall, but what the steps before it removed is gone all the same: the answer says
/// what, and what of ours is still there, in the words of `removed`.
std::string stopped_midway(std::string failure, const ClientUninstallResult& result, std::vector<std::string> present) {
    if (result.removed.empty())
        return failure;
    std::erase_if(present, [&](const std::string& part) { return std::ranges::count(result.removed, part) > 0; });
    auto message = fmt::format("{}；已卸载：{}", failure, join(result.removed, "、"));
    if (!present.empty())
        message += fmt::format("；尚未卸载：{}", join(present, "、"));
    for (const auto& note : result.notes)
        message += "；" + note;
    return message;
}

/// How an answer names each part of a Codex install, in what it removed and what is still there.
std::string portable_entry(const Path& root) {
    return fmt::format("便携版目录 {}", root);
}

std::string localized_entry(const Path& folder) {
    return fmt::format("汉化副本 {}", folder);
}

std::string not_ours_note(const Path& root) {
    return fmt::format("{} 不是本客户端安装的，已保留", root);
}

/// The folder is moved aside first: half a copy in its place could be neither started nor, without its marker,
/// replaced.
Result<> remove_managed_codex(const Path& root, ClientUninstallResult& result) {
    const auto lock = TRY(lock_installation(root));
    const auto swap = new_managed_swap(root);
    if (is_ours_to_remove(root)) {
        TRY(explain(swap.swap_out(), "删除便携版目录 {} 失败（可能还有进程占用）：{}", root));
        result.removed.push_back(portable_entry(root));
    } else if (platform::is_folder(root)) {
        result.notes.push_back(not_ours_note(root));
    }
    for (const auto& leftover : managed_leftovers(root)) {
        if (const auto removed = platform::remove_tree(leftover); !removed)
            result.notes.push_back(fmt::format("残留目录 {} 未能删除：{}", leftover, removed.error()));
        else if (leftover != swap.staged)
            result.removed.push_back(fmt::format("残留目录 {}", leftover));
    }
    if (platform::is_file(active_kind_path(root)))
        TRY(explain(platform::remove_file(active_kind_path(root)), "删除安装状态标记失败：{}"));
    return {};
}

/// Every form of the localization goes, and what the tool has noted of it: a Codex installed anew must not be taken for
/// the one that was localized.
Result<> remove_localized_codex(const Path& package_root, ClientUninstallResult& result) {
    if (platform::is_folder(package_root)) {
        TRY(explain(platform::remove_tree(package_root), "删除汉化副本 {} 失败：{}", package_root));
        result.removed.push_back(localized_entry(package_root));
    }
    for (const auto& copy : TRY(remove_localized_copies()))
        result.removed.push_back(localized_entry(copy));
    forget_localization_markers();
    if (const auto shortcuts = sync_localized_codex_shortcut(false); !shortcuts)
        result.notes.push_back(shortcuts.error());
    return {};
}

/// Whether there is anything of ours to remove, before a Codex is stopped for it. Windows is asked for its packages
/// only where nothing else is found.
Result<> require_codex_to_remove() {
    const auto local_app_data = TRY(local_app_data_dir());
    const auto managed = local_app_data / "Programs" / "Codex";
    if (is_ours_to_remove(managed) || !managed_leftovers(managed).empty() ||
        platform::is_folder(local_app_data / "ZARV" / "ZaderArIR") || localized_copies_folder() ||
        query_appx_package_version("OpenAI.Codex*"))
        return {};
    return fail("{}{}", no_codex, platform::is_folder(managed) ? not_ours_note(managed) : "");
}

/// The Windows packages are left out: where one was refused, a note says so.
std::vector<std::string> codex_present(const Path& managed, const Path& localized_package) {
    std::vector<std::string> present;
    if (platform::is_folder(managed) && is_ours_to_remove(managed))
        present.push_back(portable_entry(managed));
    if (platform::is_folder(localized_package))
        present.push_back(localized_entry(localized_package));
    if (const auto copies = localized_copies_folder())
        present.push_back(localized_entry(*copies));
    return present;
}

Result<ClientUninstallResult> remove_codex() {
    const auto local_app_data = TRY(local_app_data_dir());
    const auto managed = local_app_data / "Programs" / "Codex";
    const auto localized_package = local_app_data / "ZARV" / "ZaderArIR";
    auto result = TRY(remove_codex_packages());
    const auto removed = [&] -> Result<> {
        TRY(remove_managed_codex(managed, result));
        return remove_localized_codex(localized_package, result);
    }();
    if (!removed)
        return fail("{}", stopped_midway(removed.error(), result, codex_present(managed, localized_package)));
    if (result.removed.empty())
        return fail("{}{}", no_codex, join(result.notes, "；"));
    const auto codex_home = codex_home_dir();
    result.notes.push_back(detect_active_codex_install() ? "系统里仍能检测到 Codex，请重启电脑后再试一次"
                                                         : fmt::format("账号与配置（{}）保留，重新安装后可直接用",
                                                                       codex_home ? to_text(*codex_home) : "~/.codex"));
    return result;
}

constexpr std::string_view claude_code_package = "@anthropic-ai/claude-code";
constexpr std::string_view no_claude_code = "没有找到可卸载的 Claude Code。";

std::string claude_code_package_entry() {
    return fmt::format("npm 全局包 {}", claude_code_package);
}

std::optional<Path> claude_code_npm_folder() {
    const auto app_data = platform::environment_path("APPDATA");
    if (!app_data || !platform::path_exists(*app_data / "npm" / "node_modules" / claude_code_package))
        return std::nullopt;
    return *app_data / "npm";
}

std::vector<Path> claude_code_executables() {
    auto candidates = client_executable_candidates(ClientKind::claude_code, local_app_data_dir().value_or(""));
    std::erase_if(candidates, [](const Path& path) { return !platform::is_file(path); });
    return candidates;
}

bool has_claude_code_to_remove() {
    return claude_code_npm_folder() || !claude_code_executables().empty();
}

Result<> remove_claude_code_package(std::vector<std::string>& removed) {
    const std::string package(claude_code_package);
    const auto npm_folder = claude_code_npm_folder();
    if (!npm_folder)
        return {};

    // cmd.exe looks in the working folder first, and ours could hold anybody's "npm".
    const ProcessCommand npm{
        .program = "cmd.exe", .arguments = {"/c", "npm", "uninstall", "-g", package}, .working_folder = *npm_folder};
    const auto run = TRY(explain(run_process_with_timeout(npm, no_time_limit), "调用 npm 卸载失败：{}"));
    if (run.exit_code != 0)
        return fail("npm 卸载失败：{}", trim(platform::decode_console_text(run.standard_error)));
    removed.push_back(claude_code_package_entry());
    return {};
}

/// Where Claude Code keeps them, as far as it is known: a folder that is no full path is found from wherever Claude
/// Code starts.
std::string claude_code_folder_as_named() {
    if (const auto folder = claude_code_config_dir())
        return to_text(*folder);
    if (const auto chosen = platform::environment_path("CLAUDE_CONFIG_DIR"); chosen && !chosen->empty())
        return fmt::format("环境变量 CLAUDE_CONFIG_DIR 指向的 {}，相对于 Claude Code 启动时的当前目录", *chosen);
    return "~/.claude";
}

std::vector<std::string> claude_code_present() {
    std::vector<std::string> present;
    if (claude_code_npm_folder())
        present.push_back(claude_code_package_entry());
    for (const auto& executable : claude_code_executables())
        present.push_back(to_text(executable));
    return present;
}

Result<ClientUninstallResult> remove_claude_code() {
    ClientUninstallResult result{ClientKind::claude_code};
    const auto removed = [&] -> Result<> {
        TRY(remove_claude_code_package(result.removed));
        for (const auto& executable : claude_code_executables()) {
            TRY(explain(platform::remove_file(executable), "删除 {} 失败：{}", executable));
            result.removed.push_back(to_text(executable));
        }
        return {};
    }();
    if (!removed)
        return fail("{}", stopped_midway(removed.error(), result, claude_code_present()));
    result.notes.push_back(fmt::format("登录态与项目配置（{}）保留", claude_code_folder_as_named()));
    if (result.removed.empty())
        return fail("{}", no_claude_code);
    return result;
}

} // namespace

Result<ClientUninstallResult> remove_client_installation(ClientKind kind) {
    // A refusal comes before any client is stopped: what is unsaved in one would be lost for nothing.
    switch (kind) {
    case ClientKind::codex: TRY(require_codex_to_remove()); break;
    case ClientKind::workbuddy:
        return fail("WorkBuddy 不是本客户端安装的，请在 Windows「设置 → 应用 → 已安装的应用」里卸载。");
    case ClientKind::claude: return fail("Claude Desktop 是系统应用，请在 Windows「设置 → 应用 → 已安装的应用」里卸载");
    case ClientKind::claude_code:
        if (!has_claude_code_to_remove())
            return fail("{}", no_claude_code);
        break;
    }
    TRY(kill_processes_by_name(client_process_names(kind)));
    return kind == ClientKind::codex ? remove_codex() : remove_claude_code();
}

} // namespace helmwise
