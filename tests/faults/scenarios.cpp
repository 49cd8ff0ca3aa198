#include "faults/scenarios.h"

#include "base/digest.h"
#include "base/text.h"
#include "claude_portable/install.h"
#include "claude_portable/location.h"
#include "client_config/api_key_variable.h"
#include "client_config/applying.h"
#include "client_config/claude_desktop_library.h"
#include "client_config/json_config.h"
#include "client_config/planning.h"
#include "codex_accounts/account_switch.h"
#include "codex_accounts/sign_ins.h"
#include "codex_install/discovery.h"
#include "codex_install/launch_command.h"
#include "codex_install/managed_metadata.h"
#include "codex_update/compatible_install.h"
#include "codex_update/launch_check.h"
#include "codex_update/releases.h"
#include "platform/environment.h"
#include "storage/atomic_file.h"
#include "storage/user_folders.h"

namespace helmwise {

/// Takes the place of the library's, which needs a process and a window for each of the hundreds of runs.
Result<LaunchForm> check_managed_codex_launch(const Path& launcher, Duration) {
    if (TRY(platform::read_file(launcher)) != "starts")
        return fail("no window");
    return LaunchForm::ordinary;
}

namespace test {
namespace {

template <class T>
Result<> outcome_of(Result<T> result) {
    TRY(std::move(result));
    return {};
}

/// For a job that is meant to fail in that way.
Result<> refusal(std::string_view message_start, const Result<>& outcome) {
    return error_of(outcome).starts_with(message_start) ? Result<>() : fail("{}", error_of(outcome));
}

/// Every file below the folder with its content, as one text. Hidden ones are our own notes.
std::string tree_of(const Path& folder) {
    std::string tree;
    for (const auto& name : names_in(folder))
        if (const auto path = folder / to_path(name); !name.starts_with('.'))
            tree += fmt::format("{}: [{}] ", name, platform::is_folder(path) ? tree_of(path) : content_of(path));
    return tree;
}

// Applies

ServiceDevovurion connection_with(std::string key) {
    return {"https://gw.example/" + key, key, {"small", "large"}, "large"};
}

Result<> connect(ClientKind client, std::string key) {
    if (client == ClientKind::claude)
        return outcome_of(apply_claude_desktop_config(connection_with(key)));
    AppState state;
    TRY(apply_client_config(state, {client, connection_with(key)}));
    return outcome_of(apply_changes(state));
}

Belongings configuration_of(ClientKind client) {
    const auto config = must(client_paths(client)).config_path;
    Belongings found{{"key", must(read_api_key_env()).value_or("")}};
    auto files = platform::list_folder(config).value_or(std::vector{config});
    files.push_back(must(own_data_dir()) / "service-profile.json");
    files.push_back(must(own_data_dir()) / "account.json");
    for (const auto& file : files)
        if (file.extension() == ".json" || file.extension() == ".toml")
            found[to_text(file.filename())] = content_of(file);
    // What Claude Desktop loads: the entry that the list applies, which must never be one left by another connect.
    if (client == ClientKind::claude) {
        const auto meta = Json::parse(without_bom(content_of(config / "_meta.json"))).value_or(Json());
        found["applied entry"] = content_of(config / to_path(text_or_empty(meta["appliedId"]) + ".json"));
        return found;
    }
    // Whatever holds the file, the record of what we wrote must still tell all of ours.
    const auto cleared = must(new_client_config_adapter(client))->plan_clear(Reader::user);
    found["disconnected"] = cleared ? cleared->after.value_or("(none)") : cleared.error();
    return found;
}

/// Over an earlier connection, so that every file has something to lose. Its values stay in the file `over_ours`.
Scenario apply_to(ClientKind client, std::string name, std::string users_config, bool over_ours = false) {
    const auto prepare = [=] {
        const auto config = must(client_paths(client)).config_path;
        const auto file = client == ClientKind::claude ? config / "_meta.json" : config;
        put_file(file, users_config);
        must(connect(client, "sk-old"));
        if (!over_ours)
            put_file(file, users_config);
    };
    return {name, prepare, [=] { return connect(client, "sk-new"); }, [=] { return configuration_of(client); }};
}

// Sign-ins

/// "a" and "b" are stored. Codex has since rotated the refresh token of whoever it is signed in as.
void prepare_sign_ins(const std::string& signed_in) {
    for (const auto* id : {"a", "b"})
        must(store_codex_account(login_of(id)));
    auto login = login_of(signed_in);
    login.tokens.refresh_token = "rotated";
    put_file(must(codex_auth_path()), to_json(login).compact());
}

/// Of each account the refresh token that would be used: Codex's own, the stored one, or that in a backup.
Belongings sign_ins() {
    const auto auth_file = must(codex_auth_path());
    Belongings found{{"auth.json", content_of(auth_file)}};
    const auto note_login_in = [&](const Path& file) {
        if (const auto login = must(read_codex_auth_file(file)))
            found.emplace(login->tokens.account_id, login->tokens.refresh_token);
    };

    note_login_in(auth_file);
    // Not loaded as a store, which would repair it from its copy.
    const auto store = parse_json<CodexAccountStore>(content_of(must(codex_accounts_path())));
    for (const auto& account : store.value_or(CodexAccountStore{}).accounts) {
        found.emplace(account.identity.account_id, account.tokens.refresh_token);
        found["stored"] += account.identity.account_id;
    }
    const auto backups = must(client_backup_dir(ClientKind::codex));
    for (const auto& name : names_in(backups))
        if (!name.contains("-tmp-"))
            note_login_in(backups / name);
    return found;
}

Scenario switch_from(const std::string& signed_in, std::string name) {
    return {name, [=] { prepare_sign_ins(signed_in); }, [] { return outcome_of(activate_codex_account("b")); },
            sign_ins};
}

Scenario store_save() {
    return {"ImportASignIn", [] { prepare_sign_ins("c"); }, [] { return outcome_of(import_codex_account()); },
            sign_ins};
}

// Links

/// The file is a link into a folder of dotfiles, as many keep theirs, made before the scenario prepares the file.
Scenario through_a_link(Scenario scenario, std::function<Result<Path>()> file) {
    scenario.name += "ThroughALink";
    scenario.prepare = [prepare = scenario.prepare, file] {
        const auto link = must(file());
        const auto target = link.parent_path().parent_path() / "dotfiles" / link.filename();
        put_file(target, "");
        must(platform::create_folders(link.parent_path()));
        std::filesystem::create_symlink(target, link);
        prepare();
    };
    return scenario;
}

Result<Path> workbuddy_models() {
    return TRY(client_paths(ClientKind::workbuddy)).config_path;
}

// Folder swaps. The result is looked at as the next command would, and any recovery is left to that.

Path package_path() {
    return platform::temporary_folder() / "package.msix";
}

std::string codex_package(const std::string& version, const std::string& launcher) {
    return make_zip({package_manifest({version}), {"app/Codex.exe", launcher}, {"app/resources/app.asar", version}});
}

Result<> install_codex(const std::string& version, const std::string& launcher) {
    const auto sha256 = sha256_hex(codex_package(version, launcher));
    TRY(install_codex_compatible({package_path(), version, sha256}, 0s));
    // An install that merely cannot note this has succeeded all the same.
    record_portable_launch_form(must(managed_codex_root()), false);
    return {};
}

Belongings installed_codex() {
    const auto install = detect_active_codex_install();
    const auto launch = install ? fmt::format("{} {}", install->version,
                                              join(build_codex_launch_command(install->executable).arguments, " "))
                                : "(none)";
    const auto root = must(managed_codex_root());
    return {{"launch", launch}, {"copy", tree_of(root)}, {"kind", content_of(active_kind_path(root))}};
}

void prepare_codex(const std::string& new_launcher) {
    put_file(package_path(), codex_package("1.0", "starts"));
    must(install_codex("1.0", "starts"));
    put_file(package_path(), codex_package("2.0", new_launcher));
}

/// `change` makes of a working managed copy what the install is to find.
Scenario codex_update(std::string name, std::function<void(const Path& root)> change) {
    const auto prepare = [=] {
        prepare_codex("starts");
        change(must(managed_codex_root()));
    };
    return {name, prepare, [] { return install_codex("2.0", "starts"); }, installed_codex};
}

Scenario codex_rollback() {
    return {"RollBackACodexThatCrashes", [] { prepare_codex("crashes"); },
            [] { return refusal("受管 Codex 健康检查失败", install_codex("2.0", "crashes")); }, installed_codex};
}

void empty_and_deactivate(const Path& root) {
    must(platform::remove_tree(root));
    must(platform::create_folder(root));
    put_active_kind("registered");
}

Scenario codex_over_users_folder() {
    const auto prepare = [] {
        put_file(must(managed_codex_root()) / "notes.txt", "mine");
        put_file(package_path(), codex_package("2.0", "starts"));
    };
    return {"SpareACodexFolderOfTheUsers", prepare,
            [] { return refusal("现有 Codex 安装目录不是受管安装", install_codex("2.0", "starts")); }, installed_codex};
}

Scenario claude_update() {
    const auto prepare = [] {
        for (const auto* name : {"claude.exe", "stale.dll"})
            put_file(portable_claude_root().value() / "app" / name, "old");
        put_file(package_path(), make_zip({{"app/claude.exe", "new"}, {"app/resources/app.asar", "new"}}));
    };
    const auto run = [] { return outcome_of(install_claude_desktop_portable(package_path(), [](auto, auto) {})); };
    const auto installed = [] {
        const auto executable = find_portable_claude_executable();
        return Belongings{{"copy", executable ? tree_of(portable_claude_root().value()) : "(none)"}};
    };
    return {"InstallPortableClaude", prepare, run, installed};
}

/// Adds those that go through links, which Wine cannot make.
std::vector<Scenario> and_through_links(std::vector<Scenario> list) {
    if (!on_windows)
        list.insert(list.end(), {through_a_link(apply_to(ClientKind::workbuddy, "ApplyToWorkBuddy",
                                                         R"({"models":[{"id":"mine","apiKey":"my own"}]})"),
                                                workbuddy_models),
                                 through_a_link(switch_from("a", "SwitchFromAStoredSignIn"), codex_auth_path)});
    return list;
}

} // namespace

const std::vector<Scenario>& scenarios() {
    static const std::vector all = and_through_links({
        apply_to(ClientKind::codex, "ApplyToCodex", "# mine\nmodel = \"theirs\"\n"),
        apply_to(ClientKind::workbuddy, "ApplyToWorkBuddy", R"({"models":[{"id":"mine","apiKey":"my own"}]})"),
        apply_to(ClientKind::workbuddy, "ReconnectWorkBuddy", R"({"models":[{"id":"mine","apiKey":"my own"}]})", true),
        apply_to(ClientKind::claude, "ApplyToClaudeDesktop",
                 "\xEF\xBB\xBF"
                 R"({"appliedId":"mine","entries":[{"id":"mine"}]})"),
        switch_from("a", "SwitchFromAStoredSignIn"),
        switch_from("c", "SwitchFromAnUnknownSignIn"),
        store_save(),
        codex_update("InstallCodex", [](const Path&) {}),
        codex_update("InstallCodexIntoAnEmptyFolder", empty_and_deactivate),
        codex_rollback(),
        codex_over_users_folder(),
        claude_update(),
    });
    return all;
}

} // namespace test
} // namespace helmwise
