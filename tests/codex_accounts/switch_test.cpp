#include "base/text.h"
#include "codex_accounts/account_switch.h"
#include "codex_accounts/sign_ins.h"
#include "kit/stand_in.h"
#include "platform/files.h"
#include "storage/atomic_file.h"

#include <regex>

namespace helmwise::test {
namespace {

struct AccountSwitch : SignIns {
    const Path backups = own_data / "Backups" / "codex";

    /// Without the store's time stamps: capturing the current login renews its own, even when the switch then fails.
    std::pair<std::string, std::string> sign_ins_on_disk() const {
        const std::regex time_stamp(R"("updatedAtUnix": \d+)");
        return {content_of(auth_file), std::regex_replace(content_of(store_file), time_stamp, "")};
    }

    AccountSwitch() {
        must(store_codex_account(login_of("a")));
        must(store_codex_account(login_of("b")));
    }

    /// The message of a switch that is expected to leave both files as they are.
    std::string refusal_of(const std::string& account_id) const {
        const auto before = sign_ins_on_disk();
        const auto message = error_of(activate_codex_account(account_id));
        EXPECT_EQ(sign_ins_on_disk(), before) << message;
        return message;
    }
};

TEST_F(AccountSwitch, KeepsCodexsOtherKeysAndTheLoginThatItReplaces) {
    auto renewed = login_of("a");
    renewed.tokens.refresh_token = "renewed";
    renewed.openai_api_key = "key";
    auto previous = to_json(renewed);
    previous.set("extra", R"({"z":1,"y":[]})"_json);
    put_file(auth_file, previous.compact());
    put_file(config_file, "forced_login_method = 'chatgpt'\ncli_auth_credentials_store = 'file'\n[profile]\n"
                          "forced_login_method = 'api'\ncli_auth_credentials_store = 'keyring'\n");

    const auto answer = to_json(must(activate_codex_account(" b ")));
    EXPECT_EQ(answer["switch"], R"({"accountId":"b","email":"b@mail.example","alreadyActive":false,"backedUp":true,
                                    "resetCorrupt":false})"_json);
    EXPECT_EQ(answer["capturedAccountId"], "a");
    EXPECT_EQ(answer["accounts"].array()->at(0)["accountId"], "b");
    EXPECT_EQ(stored("a").tokens, renewed.tokens);
    EXPECT_EQ(content_of(backup_path_for(auth_file)), previous.compact());

    auto expected = R"({"OPENAI_API_KEY":null,"auth_mode":"chatgpt","extra":{"y":[],"z":1},
                        "last_refresh":"1970-01-01T00:00:00Z"})"_json;
    expected.set("tokens", to_json(login_of("b").tokens));
    EXPECT_EQ(content_of(auth_file), expected.pretty() + '\n');
}

TEST_F(AccountSwitch, NeverPutsOlderTokensOverTheActiveAccounts) {
    auto renewed = login_of("a");
    renewed.tokens.refresh_token = "renewed";
    sign_codex_in(renewed);
    const auto result = must(activate_codex_account("a")).switch_result;
    EXPECT_TRUE(result.already_active && !result.backed_up);
    EXPECT_EQ(content_of(auth_file), to_json(renewed).compact());
    EXPECT_EQ(stored("a").tokens, renewed.tokens);
}

TEST_F(AccountSwitch, OfTwoSignInsToOneAccountTheLaterCounts) {
    const auto ours = login_issued_at("a", 200);
    auto renewed_without_id_token = ours;
    renewed_without_id_token.tokens.refresh_token = "renewed";
    const std::pair<CodexAuthFile, bool> cases[] = {
        {login_issued_at("a", 100), false},
        {login_issued_at("a", 300), true},
        {renewed_without_id_token, true},
        {login_of("a"), true},
    };
    for (const auto& [codexs, captured] : cases) {
        for (const auto* target : {"a", "b"}) {
            must(delete_codex_account("a"));
            must(store_codex_account(ours));
            sign_codex_in(codexs);
            // Signed in to again, for that login has left Codex.
            must(store_codex_account(login_of("b")));
            EXPECT_EQ(must(activate_codex_account(target)).captured_account_id.has_value(), captured);
            EXPECT_EQ(stored("a").tokens, (captured ? codexs : ours).tokens);
            EXPECT_EQ(must(read_codex_auth_file(auth_file))->tokens, stored(target).tokens);
        }
    }

    must(store_codex_account(ours));
    sign_codex_in(login_issued_at("a", 100));
    must(import_codex_account());
    EXPECT_EQ(stored("a").tokens, ours.tokens);
}

TEST_F(AccountSwitch, AnotherPersonInTheSameWorkspaceTakesNoOnesPlace) {
    must(store_codex_account(login_in_team("ann")));
    sign_codex_in(login_in_team("bob"));
    for (const auto& row : must(list_codex_accounts()))
        EXPECT_FALSE(row.active) << row.email;

    const auto answer = must(activate_codex_account("b"));
    EXPECT_EQ(answer.captured_account_id, std::nullopt);
    EXPECT_EQ(stored("team").tokens, login_in_team("ann").tokens);
    ASSERT_EQ(names_in(backups).size(), 1U);
    EXPECT_EQ(must(parse_json<CodexAuthFile>(content_of(backups / names_in(backups).at(0)))).tokens,
              login_in_team("bob").tokens);

    sign_codex_in(login_in_team("bob"));
    // The page imports only as it adds a sign-in through the browser, or switches.
    EXPECT_EQ(
        error_of(import_codex_account()),
        "账号库里已经有同一工作区（team）的另一位成员 ann@team.example，这次登录的是 bob@team.example。两人不能同时保存在账号库里，请先在列表里删除 ann@team.example，再添加这个账号。");
    EXPECT_EQ(stored("team").tokens, login_in_team("ann").tokens);

    sign_codex_in(login_in_team("ann"));
    EXPECT_THAT(error_of(store_codex_account(login_in_team("bob"))),
                EndsWith("请先切换到别的账号，然后在列表里删除 ann@team.example，再添加这个账号。"));
}

TEST_F(AccountSwitch, TheSameTokensInAnotherFormAreNotActiveYet) {
    const auto tokens = login_of("a").tokens;
    const CodexAuthFile forms[] = {
        {.tokens = tokens},
        {.auth_mode = "apikey", .tokens = tokens},
        {.openai_api_key = "key", .auth_mode = "chatgpt", .tokens = tokens},
    };
    for (const auto& form : forms) {
        sign_codex_in(form);
        EXPECT_FALSE(must(activate_codex_account("a")).switch_result.already_active);
        EXPECT_TRUE(codex_uses_official_login()) << to_json(form).compact();
    }
}

TEST_F(AccountSwitch, WhatCannotBeCapturedSurvivesLaterSwitches) {
    auto with_key = login_of("b");
    with_key.openai_api_key = "key";
    const std::pair<std::string, bool> cases[] = {
        {to_json(login_of("stranger")).compact(), false},
        {to_json(with_key).compact(), false},
        {R"({"OPENAI_API_KEY":"key"})", false},
        {R"({"OPENAI_API_KEY":"key","tokens":null})", false},
        {"{", true},
        {"[]", true},
        {std::string(utf8_bom) + "{}", true},
    };
    for (const auto& [content, corrupt] : cases) {
        must(platform::remove_tree(backups));
        put_file(auth_file, content);
        must(store_codex_account(login_of("b")));
        EXPECT_EQ(must(activate_codex_account("a")).switch_result.reset_corrupt, corrupt) << content;
        EXPECT_EQ(content_of(backup_path_for(auth_file)), content);
        EXPECT_EQ(read_current_codex_identity(), "a");

        must(activate_codex_account("b"));
        ASSERT_EQ(names_in(backups).size(), 1U) << content;
        EXPECT_EQ(content_of(backups / names_in(backups).at(0)), content);
        EXPECT_THAT(listed_ids(), ElementsAre("b", "a"));
    }
}

TEST_F(AccountSwitch, ALoginOfAKindWeDoNotKnowOutlivesCodexsLogout) {
    const std::string kinds[] = {
        R"({"auth_mode":"bedrockApiKey","bedrock_api_key":{"api_key":"secret","region":"us-east-1"}})",
        R"({"auth_mode":"personalAccessToken","personal_access_token":"secret"})",
        R"({"agent_identity":{"key":"secret"}})",
        R"({"auth_mode":"agentIdentity","tokens":{"agent_key":"secret"}})",
    };
    for (const auto& content : kinds) {
        must(platform::remove_tree(backups));
        put_file(auth_file, content);
        must(store_codex_account(login_of("a")));
        must(activate_codex_account("a"));
        must(platform::remove_file(auth_file));
        must(activate_codex_account("b"));
        must(store_codex_account(login_of("a")));
        must(activate_codex_account("a"));
        std::vector<std::string> copies;
        for (const auto& name : names_in(backups))
            copies.push_back(content_of(backups / name));
        EXPECT_THAT(copies, testing::Contains(content));
    }
}

/// `codex logout` revokes the refresh token and deletes auth.json. A login that Codex has replaced it with leaves ours
/// spent too, once Codex has renewed it: the token service takes each refresh token once.
TEST_F(AccountSwitch, ALoginThatHasLeftCodexIsMarkedAndNotSwitchedTo) {
    const auto signed_out = [] {
        std::vector<std::string> ids;
        for (const auto& row : must(list_codex_accounts()))
            if (row.signed_out)
                ids.push_back(row.account_id);
        return ids;
    };
    const auto refusal = [](std::string_view email) {
        return fmt::format(
            "{} 的登录已经失效：它在 Codex 里退出过登录，或登录服务不再接受它的令牌，切换过去 Codex 也用不了。请点「添加账号」，用这个账号重新登录一次。",
            email);
    };
    sign_codex_in(login_of("c"));
    must(import_codex_account());
    must(platform::remove_file(auth_file));
    EXPECT_THAT(signed_out(), ElementsAre("c"));
    EXPECT_EQ(refusal_of("c"), refusal("c@mail.example"));
    must(delete_codex_account("c"));

    must(activate_codex_account("a"));
    must(platform::remove_file(auth_file));
    EXPECT_THAT(signed_out(), ElementsAre("a"));
    EXPECT_EQ(refusal_of("a"), refusal("a@mail.example"));
    EXPECT_EQ(content_of(auth_file), "(missing)");

    must(activate_codex_account("b"));
    sign_codex_in(login_of("stranger"));
    EXPECT_EQ(refusal_of("b"), refusal("b@mail.example"));
    EXPECT_THAT(signed_out(), ElementsAre("a", "b"));

    // Signed in to again: through the browser here, or in Codex itself.
    must(store_codex_account(login_of("a")));
    sign_codex_in(login_issued_at("b", 100));
    EXPECT_THAT(signed_out(), IsEmpty());
    must(activate_codex_account("a"));
    EXPECT_EQ(stored("b").tokens, login_issued_at("b", 100).tokens);

    // Nor is any login told from our own switches, from an API key beside the tokens, or from a file that cannot be
    // read, where a half-written one tells nothing.
    const std::pair<std::string, std::vector<std::string>> contents[] = {
        {"{", {}},
        {R"({"auth_mode":"apikey","OPENAI_API_KEY":"key"})", {"a"}},
    };
    for (const auto& [content, marked] : contents) {
        must(activate_codex_account("b"));
        auto beside_a_key = login_of("b");
        beside_a_key.openai_api_key = "key";
        sign_codex_in(beside_a_key);
        must(activate_codex_account("a"));
        put_file(auth_file, content);
        EXPECT_EQ(signed_out(), marked) << content;
        must(store_codex_account(login_of("a")));
    }

    // A sign-in through the browser to a login that has only now left Codex is good.
    must(activate_codex_account("a"));
    sign_codex_in(login_of("stranger"));
    must(store_codex_account(login_of("a")));
    EXPECT_THAT(signed_out(), IsEmpty());
}

TEST_F(AccountSwitch, WaitsForWhoeverIsChangingTheStore) {
    expect_to_wait_for_the_lock([] { return activate_codex_account("b").has_value(); });
}

TEST_F(AccountSwitch, ARefusalChangesNothing) {
    must(platform::create_folders(auth_file));
    EXPECT_THAT(refusal_of("b"), StartsWith("读取 Codex 登录态失败："));
    must(platform::remove_tree(auth_file));

    sign_codex_in(login_of("stranger"));
    put_file(backups, "a file in its place");
    EXPECT_THAT(refusal_of("b"), StartsWith("备份 Codex 现有的登录态失败，"));

    sign_codex_in(login_of("a"));
    must(platform::create_folders(backup_path_for(auth_file) / "in the way"));
    EXPECT_THAT(refusal_of("b"), StartsWith("写入 Codex 登录态失败："));
    must(platform::remove_tree(backup_path_for(auth_file)));
    EXPECT_EQ(refusal_of(" "), "没有指定要切换的账号。");
    EXPECT_EQ(refusal_of(" c "), "账号库里没有这个账号（c），请先刷新列表。");

    const auto unreadable_store = [](std::string_view value) {
        return fmt::format(
            "Codex 的 config.toml 里 cli_auth_credentials_store = {}，这不是 Codex 认得的写法，Codex 会因此读不了配置，切换登录不会生效。请先删除这一项或改成全小写的 \"file\"，再切换。",
            value);
    };
    const auto unreadable = [](std::string_view setting, std::string_view value) {
        return fmt::format(
            "Codex 的 config.toml 里 {} = {}，这不是 Codex 认得的写法，Codex 会因此读不了配置，切换登录不会生效。请先删除这一项，再切换。",
            setting, value);
    };
    const auto unreadable_workspace = [](std::string_view value) {
        return fmt::format(
            "Codex 的 config.toml 里 forced_chatgpt_workspace_id = {}，这不是 Codex 认得的写法（只能是一个工作区 ID，或由它们组成的列表），Codex 会因此读不了配置，切换登录不会生效。请先改正这一项，再切换。",
            value);
    };
    // Codex signs the login out as it starts, or cannot read the file at all.
    const auto excluded = [](std::string_view value) {
        return fmt::format(
            "Codex 的 config.toml 里 forced_chatgpt_workspace_id = {}，只允许这些工作区登录，b@mail.example 所在的工作区 b 不在其中，Codex 启动时会把它退出登录。请先改掉这一项，再切换。",
            value);
    };
    const std::pair<std::string, std::string> configs[] = {
        {"forced_login_method = ' API '",
         "Codex 的 config.toml 第 1 行的 forced_login_method = ' API ' 只允许用 API Key 登录 Codex，切换到 ChatGPT 登录不会生效。请先删除这一行，再切换。"},
        {"forced_login_method = 'ChatGPT'", unreadable("forced_login_method", "\"ChatGPT\"")},
        {"forced_login_method = 1", unreadable("forced_login_method", "1")},
        {"cli_auth_credentials_store = 'keyring'",
         "Codex 的 config.toml 里 cli_auth_credentials_store = \"keyring\"，Codex 会把登录存进系统凭据，不读 auth.json，切换登录不会生效。请先删除这一项或改成 \"file\"，再切换。"},
        {"cli_auth_credentials_store = 'ephemeral'",
         "Codex 的 config.toml 里 cli_auth_credentials_store = \"ephemeral\"，Codex 只把登录留在内存里，不读 auth.json，切换登录不会生效。请先删除这一项或改成 \"file\"，再切换。"},
        {"cli_auth_credentials_store = 'auto'",
         "Codex 的 config.toml 里 cli_auth_credentials_store = \"auto\"，系统有凭据存储时，Codex 会把登录存在那里并优先读取它，而不读 auth.json，切换登录可能不会生效。请先删除这一项或改成 \"file\"，再切换。"},
        {"cli_auth_credentials_store = ' Ephemeral'", unreadable_store("\" Ephemeral\"")},
        {"cli_auth_credentials_store = 'FILE'", unreadable_store("\"FILE\"")},
        {"cli_auth_credentials_store = 'files'", unreadable_store("\"files\"")},
        {"cli_auth_credentials_store = 1", unreadable_store("1")},
        {"forced_chatgpt_workspace_id = 'a'", excluded("\"a\"")},
        {"forced_chatgpt_workspace_id = 'B'", excluded("\"B\"")},
        {"forced_chatgpt_workspace_id = ['a', ' ']", excluded(R"(["a"," "])")},
        {"forced_chatgpt_workspace_id = 'a,b'", unreadable_workspace("\"a,b\"")},
        {"forced_chatgpt_workspace_id = ['b', 1]", unreadable_workspace(R"(["b",1])")},
        {"forced_chatgpt_workspace_id = 1", unreadable_workspace("1")},
        {"model = ", "Codex 的 config.toml 解析失败，Codex 会因此读不了配置：TOML 格式有误（第 1 行第 9 列）"},
        {"# \xFF", fmt::format("Codex 配置 {} 不是有效的 UTF-8 文本，Codex 会因此读不了配置。", config_file)},
    };
    for (const auto& [config, message] : configs) {
        put_file(config_file, config);
        EXPECT_EQ(refusal_of("b"), message) << config;
    }

    tamper_with("b", &CodexTokens::access_token, " ");
    EXPECT_THAT(refusal_of("b"), StartsWith("账号 b@mail.example 的令牌不完整，"));
    StandIn(root / "CODEX.exe").always({step::hangs()}).launch();
    EXPECT_THAT(refusal_of("b"), StartsWith("Codex 正在运行。"));
}

/// Codex hands the ChatGPT login to a provider that asks for it, at whatever address the provider has, in any file.
TEST_F(AccountSwitch, NoProviderIsHandedTheLoginUnlessItIsOpenAIs) {
    const auto handed = [](std::string_view file, std::string_view host) {
        return fmt::format(
            "{} 里的服务商 \"relay\" 设了 requires_openai_auth = true，会让 Codex 把 ChatGPT 登录的令牌发给 {}，那不是 OpenAI 自己的服务器。请先删除这一项，或不再让 model_provider 选它，再切换。",
            file, host);
    };
    const auto machine_file = fmt::format("Codex 给这台电脑所有用户的配置 {}", codex_machine / "config.toml");
    const std::pair<std::string, std::string> refused[] = {
        {"model_providers.relay = { base_url = 'https://relay.example/v1', requires_openai_auth = true }",
         handed("Codex 的 config.toml", "relay.example")},
        {"model_providers.relay = { base_url = 'http://api.openai.com/v1', requires_openai_auth = true }",
         handed("Codex 的 config.toml", "api.openai.com")},
    };
    for (const auto& [definition, message] : refused) {
        put_file(config_file, fmt::format("model_provider = 'relay'\n{}\n", definition));
        EXPECT_EQ(refusal_of("b"), message) << definition;
    }

    // Defined for every user of the machine, and chosen by the user.
    put_file(config_file, "model_provider = 'relay'\n");
    put_file(codex_machine / "config.toml",
             "[model_providers.relay]\nbase_url = 'https://relay.example/v1'\nrequires_openai_auth = true\n");
    EXPECT_EQ(refusal_of("b"), handed(machine_file, "relay.example"));
    // The user's file goes before the machine's, member by member.
    put_file(config_file, "model_provider = 'relay'\nmodel_providers.relay.base_url = 'https://api.openai.com/v1'\n");
    must(activate_codex_account("b"));
    put_file(config_file, "model_provider = 'relay'\nmodel_providers.relay.requires_openai_auth = false\n");
    must(activate_codex_account("a"));
    // A provider that is not chosen is handed nothing.
    put_file(config_file, "");
    must(activate_codex_account("b"));
}

/// `codex --profile p` reads p.config.toml above config.toml.
TEST_F(AccountSwitch, NoProfileSendsTheLoginElsewhere) {
    const auto profile = home / ".codex" / "p.config.toml";
    put_file(profile, "# mine\nopenai_base_url = 'https://relay.example/v1'\n");
    EXPECT_EQ(
        refusal_of("b"),
        "Codex 的配置档 p.config.toml（codex --profile p） 第 2 行的 openai_base_url = 'https://relay.example/v1' 会让 Codex 把 ChatGPT 登录的令牌发给 relay.example，那不是 OpenAI 自己的服务器。请先删除这一行，再切换到官方登录。");
    // A line within a multi-line string sets nothing.
    put_file(
        profile,
        "note = \"\"\"\nopenai_base_url = 'https://api.openai.com/v1'\n\"\"\"\nopenai_base_url = 'https://relay.example/v1'\n");
    EXPECT_THAT(refusal_of("b"), HasSubstr("第 4 行的 openai_base_url = 'https://relay.example/v1' 会让 Codex"));
    put_file(profile, "model_provider = 'relay'\nmodel_providers.relay.requires_openai_auth = true\n");
    put_file(config_file, "model_providers.relay.base_url = 'https://relay.example/v1'\n");
    EXPECT_THAT(refusal_of("b"), StartsWith("Codex 的配置档 p.config.toml（codex --profile p） 里的服务商 \"relay\""));
    put_file(profile, "model = ");
    EXPECT_THAT(refusal_of("b"), StartsWith("Codex 的配置档 p.config.toml（codex --profile p） 解析失败"));

    // Where the profile sends the login to OpenAI, and a file that is no profile.
    put_file(config_file, "");
    put_file(profile, "openai_base_url = 'https://api.openai.com/v1'\n");
    put_file(home / ".codex" / ".config.toml", "openai_base_url = 'https://relay.example/v1'\n");
    put_file(home / ".codex" / "p.config.toml.bak", "openai_base_url = 'https://relay.example/v1'\n");
    must(activate_codex_account("b"));
}

/// Where it has a name of its own, the command-line program is told how to stop its app-server, which has no tray.
TEST_F(AccountSwitch, TheCommandLineCodexRunningRefusesASwitch) {
    const bool apart = !equals_ignore_ascii_case(platform::program_file_name("codex"), "Codex.exe");
    StandIn(root / platform::program_file_name("codex")).always({step::hangs()}).launch({"app-server", "--listen"});
    EXPECT_THAT(refusal_of("b"), StartsWith("Codex 正在运行。"));
    EXPECT_EQ(refusal_of("b").contains("codex app-server daemon stop"), apart);
    EXPECT_EQ(refusal_of("b").contains("含托盘"), !apart);
    StandIn(root / "app" / "Codex.exe").always({step::hangs()}).launch();
    EXPECT_THAT(refusal_of("b"), HasSubstr("请先完全退出 Codex（含托盘）再切换账号。"));
}

TEST_F(AccountSwitch, AWorkspaceThatCodexAllowsIsSwitchedTo) {
    for (const auto* config : {"forced_chatgpt_workspace_id = ' b '", "forced_chatgpt_workspace_id = ['a', 'b']",
                               "forced_chatgpt_workspace_id = [' b ']", "forced_chatgpt_workspace_id = ''",
                               "forced_chatgpt_workspace_id = []", "[profile]\nforced_chatgpt_workspace_id = 'a'"}) {
        put_file(config_file, config);
        EXPECT_TRUE(activate_codex_account("b")) << config;
        put_file(config_file, "");
        must(activate_codex_account("a"));
    }
}

TEST_F(AccountSwitch, ALoginThatFailsTheReadBackIsTakenOutAgain) {
    tamper_with("b", &CodexTokens::id_token, id_token_of("c"));
    EXPECT_THAT(refusal_of("b"),
                AllOf(StartsWith("写入后的登录态读不出账号："), EndsWith("已把原来的登录态还原回去了。")));

    sign_codex_in(login_of("a"));
    tamper_with("b", &CodexTokens::account_id, "c");
    EXPECT_EQ(refusal_of("b"), "写入后的登录态属于另一个账号。已把原来的登录态还原回去了。");
}

} // namespace
} // namespace helmwise::test
