#include "client_runtime/launch.h"

#include "base/text.h"
#include "client_config/adapter.h"
#include "client_config/api_key_variable.h"
#include "client_config/saved_connection.h"
#include "client_discovery/start_menu.h"
#include "codex_install/config_files.h"
#include "codex_install/discovery.h"
#include "codex_install/launch_command.h"
#include "codex_install/managed_folder.h"
#include "codex_localization/activity.h"
#include "codex_localization/markers.h"
#include "net/endpoints.h"
#include "process/client_processes.h"
#include "storage/client_log.h"

namespace helmwise {
namespace {

/// What was found of a client.
struct LaunchTarget {
    std::optional<Path> executable;
    std::optional<std::string> app_id;
    /// What Windows starts for the AppID, where the package's manifest tells.
    std::optional<Path> app_executable;
};

struct LaunchPlan {
    Path program;
    std::vector<std::string> arguments;
    /// What a restart stops, and what shows that a launcher has done its job.
    ProcessNames process_names;
    /// A launcher exits at once, and not always with 0.
    bool through_launcher = false;
};

std::string apps_folder_process_name(ClientKind kind, const std::optional<Path>& app_executable) {
    if (app_executable)
        return to_text(app_executable->filename());
    return std::array{"ChatGPT.exe", "WorkBuddy.exe", "Claude.exe", "claude.exe"}[std::to_underlying(kind)];
}

bool is_in_windows_apps(const Path& executable) {
    return std::ranges::any_of(executable,
                               [](const Path& part) { return equals_ignore_ascii_case(to_text(part), "WindowsApps"); });
}

Result<LaunchTarget> package_target(ClientKind kind, const std::optional<Path>& executable) {
    auto app_id = find_start_app_id(kind);
    if (!app_id)
        return fail("已检测到注册的 {} AppX 安装，但没有找到 AppsFolder AppID；请从开始菜单启动或重新安装。",
                    display_name(kind));
    return LaunchTarget{executable, std::move(app_id), executable};
}

Result<LaunchTarget> find_codex_target(const ClientLocation& location) {
    if (auto localized = localized_codex_copy_executable())
        return LaunchTarget{.executable = std::move(localized)};
    const auto executable_in = [](const Path& package) {
        return package_executable_from_manifest(package, ClientKind::codex);
    };
    if (auto localized = registered_localization_app_id())
        return LaunchTarget{.app_id = std::move(localized),
                            .app_executable = registered_localization_folder().and_then(executable_in)};
    if (const auto install = detect_active_codex_install()) {
        if (install->is_managed())
            return LaunchTarget{.executable = install->executable};
        return package_target(ClientKind::codex, executable_in(install->root));
    }
    if (location.executable && path_in_localized_copy(*location.executable))
        return fail(
            "检测到一份已失效的 Codex 汉化副本，已拒绝直接启动它。请在客户端重新点「一键汉化」，或先安装官方 Codex。");
    return LaunchTarget{.executable = location.executable};
}

Result<LaunchTarget> find_target(ClientKind kind, const ClientLocation& location) {
    if (kind == ClientKind::codex)
        return find_codex_target(location);
    if (const auto packaged = find_package_executable(kind))
        return package_target(kind, packaged);
    return LaunchTarget{.executable = find_unpackaged_executable(kind, location)};
}

Result<LaunchPlan> plan_launch(ClientKind kind, const LaunchTarget& target) {
    const auto& [executable, app_id, app_executable] = target;
    if (!app_id && executable && is_in_windows_apps(*executable))
        return fail(
            "已检测到注册的 {} AppX 可执行文件，但没有 AppsFolder AppID；拒绝直接启动，请从开始菜单启动或重新安装。",
            display_name(kind));

    if (kind == ClientKind::claude_code) {
        if (!executable)
            return fail("没有找到 Claude Code 的可执行文件，请先在客户端点「一键安装」。");
        // "start" gives the tool a console of its own; its first argument is that window's title.
        return LaunchPlan{"cmd.exe", {"/c", "start", "", to_text(*executable)}, client_process_names(kind), true};
    }
    if (app_id && app_id->contains('!') && !(executable && is_managed_codex_executable(*executable)))
        return LaunchPlan{
            "explorer.exe", {"shell:AppsFolder\\" + *app_id}, {apps_folder_process_name(kind, app_executable)}, true};
    if (executable)
        return LaunchPlan{*executable, {}, {to_text(executable->filename())}};
    return fail("没有找到 {} 的可执行文件，请从开始菜单手动启动。", display_name(kind));
}

/// The saved connection is that of whichever client was connected last. Another gateway's key must never reach
/// Codex's gateway, and a key for other models must not take the place of one that works.
bool suits_codex(const ServiceDevovurion& saved, const ConfiguredGateway& gateway, bool has_own_key) {
    return replace_default_project_ids(gateway.api_base) == saved.api_base &&
           (!has_own_key || std::ranges::count(saved.models, gateway.model) > 0);
}

/// Brings the user variable in line with Codex's configuration, and says which key Codex itself is to get: none
/// unless the files that Codex reads may select our provider, for Codex passes its environment on to every command
/// that it runs. One that cannot be read may.
/// The variable may be the only copy of its key, so it is deleted only when Codex is known not to be connected: a
/// managed file that selects another provider leaves our connection in config.toml.
Result<std::optional<std::string>> prepare_codex_key(const ClientConfigAdapter& adapter) {
    const auto gateway = adapter.read_config_state();
    if (gateway && !*gateway) {
        TRY(write_api_key_env(std::nullopt));
        return std::nullopt;
    }
    if (!codex_may_select_our_provider())
        return std::nullopt;

    const auto saved = load_saved_connection_for_client(Reader::background).value_or(std::nullopt);
    auto own_key = TRY(read_api_key_env());
    if (!gateway || !saved || !suits_codex(*saved, **gateway, own_key.has_value()))
        return own_key;
    TRY(write_api_key_env(saved->api_key));
    return saved->api_key;
}

Result<> start_and_watch(ClientKind kind, const LaunchPlan& plan, const std::optional<std::string>& api_key,
                         Duration watch) {
    const auto name = display_name(kind);
    auto command = build_codex_launch_command(plan.program, plan.arguments);
    command.hidden = false;
    // Even for a client that is to get no key: our own environment may hold one, and the clients pass theirs on to
    // the commands that they run.
    command.environment.emplace_back(api_key_variable, api_key);

    auto child = TRY(explain(platform::Child::start(command), "启动 {} 失败：{}", name));
    const auto exit_code = TRY(explain(child.wait_for(watch), "启动 {} 后读取进程状态失败：{}", name)).value_or(0);
    if (exit_code == 0 || (plan.through_launcher && wait_for_any_process(plan.process_names)))
        return {};
    return fail("启动 {} 后立即退出（退出码：{}），请从开始菜单验证安装或重新安装。", name, exit_code);
}

Result<> start_client(ClientKind kind, bool restart, Duration watch) {
    const auto adapter = TRY(new_client_config_adapter(kind));
    const auto api_key = kind == ClientKind::codex ? TRY(prepare_codex_key(*adapter)) : std::nullopt;
    if (kind == ClientKind::codex)
        recover_interrupted_activation(RunningCodex::stop);
    const auto plan = TRY(plan_launch(kind, TRY(find_target(kind, adapter->locate_client()))));
    if (restart)
        TRY(kill_processes_by_name(plan.process_names));
    TRY(start_and_watch(kind, plan, api_key, watch));
    if (kind == ClientKind::codex)
        prove_started_copy(plan.program);
    return {};
}

IoResult<> start_explorer(std::vector<std::string> arguments) {
    TRY(platform::Child::start({"explorer.exe", std::move(arguments)}));
    return {};
}

/// Explorer takes a forward slash for the start of a switch.
std::string for_explorer(Path path) {
    return to_text(path.make_preferred());
}

Result<> open_installation(ClientKind kind, const ClientLocation& location) {
    const auto executable = find_start_menu_shortcut(kind, location);
    if (!executable)
        return fail("没有找到客户端实际安装位置，请先安装客户端。");
    return explain(start_explorer({"/select,", for_explorer(*executable)}), "打开 {} 安装位置失败：{}",
                   display_name(kind));
}

Result<> open_configuration(ClientKind kind, const Path& config_path) {
    const auto folder = config_path.parent_path();
    if (folder.empty())
        return fail("客户端配置路径无效。");
    if (platform::is_file(config_path))
        return explain(start_explorer({"/select,", for_explorer(config_path)}), "打开 {} 配置文件失败：{}",
                       display_name(kind));
    if (platform::is_folder(folder))
        return explain(start_explorer({for_explorer(folder)}), "打开 {} 目录失败：{}", display_name(kind));
    return fail("目录尚未生成，请先安装或完成配置：{}", folder);
}

} // namespace

Result<> launch_client(ClientKind kind) {
    auto started = start_client(kind, kind == ClientKind::codex, launch_watch);
    if (!started)
        append_client_log(fmt::format("launch({}) 失败：{}", log_name(kind), started.error()));
    return started;
}

Result<> restart_client(ClientKind kind, Duration watch) {
    return start_client(kind, true, watch);
}

Result<> open_client_location(ClientKind kind, const std::string& location) {
    const auto found = TRY(new_client_config_adapter(kind))->locate_client();
    if (location == "installation")
        return open_installation(kind, found);
    if (location == "configuration")
        return open_configuration(kind, found.config_path);
    return fail("打开位置类型无效。");
}

} // namespace helmwise
