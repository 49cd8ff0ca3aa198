/*
 * Pins the names of the registered commands and the mode in which each one runs. The expected
 * names stand in two lists, one for each mode; the test fills an empty table, groups its entries
 * by mode and compares them without regard to order. A command that is added, removed, renamed or
 * moved to the other mode fails the test until the lists follow.
 */
#include "app/commands.h"
#include "base/text.h"
#include "kit/expect.h"
#include "kit/idle_window.h"

namespace helmwise::test {
namespace {

constexpr std::string_view synchronous = R"(
    plan_changes apply_changes rollback_client rollback_all clear_client_config apply_client_config
    restore_saved_connection get_saved_connection apply_official_codex_config get_codex_proxy set_codex_proxy
    claude_desktop_status apply_claude_desktop_config disable_claude_desktop_config configure_new_workbench
    read_customer_session list_codex_accounts import_codex_account activate_codex_account delete_codex_account
    launch_client restart_client open_client_location claude_desktop_version window_control open_external_url)";

constexpr std::string_view asynchronous = R"(
    validate_credential resolve_project test_connection test_saved_client
    request_customer_email_code register_customer_account login_customer_account reset_customer_account_password
    logout_customer_account query_account query_customer_account query_customer_account_access
    configure_customer_service_access recharge_customer_account_points link_customer_account_key
    set_customer_billing_preference refresh_codex_account start_codex_oauth_login
    detect_clients stop_client is_client_running uninstall_client check_codex_update install_or_update_codex
    check_claude_update install_or_update_claude install_or_update_claude_desktop
    check_codex_localization apply_codex_localization new_workbench_request query_marketplace query_client_ticker
    query_client_support query_client_entries query_registration_reward record_client_event)";

/// The table is all that the page can do to the machine, and a command that waits on the network in the window's
/// thread would freeze it. So neither a name nor a mode changes unnoticed.
TEST(CommandSurface, HoldsExactlyTheseCommands) {
    // Registration needs a window to refer to, though no command is run here.
    IdleWindow window;
    CommandTable table;
    register_commands(table, window);

    // The map holds views, not copies, so the table must stay alive until the comparisons are
    // done.
    std::map<CommandTable::Mode, std::vector<std::string_view>> names;
    for (const auto& [name, command] : table.commands())
        names[command.mode].push_back(name);
    // A mode without commands gives an empty list here, which fails with all its names reported as
    // missing.
    EXPECT_THAT(names[CommandTable::Mode::sync], testing::UnorderedElementsAreArray(split_at_white_space(synchronous)));
    EXPECT_THAT(names[CommandTable::Mode::async],
                testing::UnorderedElementsAreArray(split_at_white_space(asynchronous)));
    // The totals repeat the length of each list, so changing a list together with the table still
    // fails until the number is changed as well.
    EXPECT_EQ(names[CommandTable::Mode::sync].size(), 26U);
    EXPECT_EQ(names[CommandTable::Mode::async].size(), 36U);
}

} // namespace
} // namespace helmwise::test
