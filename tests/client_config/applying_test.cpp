#include "base/toml.h"
#include "client_config/client_status.h"
#include "client_config/connections.h"
#include "codex_accounts/account_store.h"
#include "codex_accounts/account_switch.h"
#include "codex_accounts/sign_ins.h"
#include "new_workbench/account_files.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace helmwise::test {
namespace {

const std::string users_config = "# mine\nmodel = \"theirs\"\n";

TEST_F(Connections, CodexIsPreviewedAppliedAndRolledBack) {
    put_file(codex_config, users_config);
    must(write_api_key_env("earlier"));

    const auto previews = must(preview("codex", connection_to(" https://gw.example/ ")));
    EXPECT_THAT(previews.compact(), Not(HasSubstr("sk-secret")));
    EXPECT_EQ(content_of(codex_config), users_config);
    EXPECT_THAT(names_in(own_data), IsEmpty());

    EXPECT_EQ(must(commands.call("apply_changes")),
              R"([{"clientId":"codex","message":"配置已写入并回读验证成功。"}])"_json);
    EXPECT_THAT(content_of(codex_config),
                testing::AllOf(HasSubstr("https://gw.example/v1"), Not(HasSubstr("sk-secret"))));
    EXPECT_EQ(key_variable(), "sk-secret");
    EXPECT_EQ(content_of(must(from_json<Path>(previews.array()->at(0)["backupPath"]))), users_config);
    EXPECT_EQ(must(commands.call("get_saved_connection"))["defaultModel"], "large");
    EXPECT_EQ(json_in(own_data / "account.json")["preferredClient"], "codex");
    EXPECT_THAT(content_of(own_data / "logs" / "client.log"), EndsWith("Z apply_changes 成功：Codex\n"));
    EXPECT_EQ(error_of(commands.call("apply_changes")), "修改预览已经失效，请返回上一步重新预览。");

    put_file(codex_config, "edited = true");
    must(commands.call("rollback_client", client("codex")));
    EXPECT_EQ(content_of(codex_config), users_config);
    EXPECT_EQ(key_variable(), "earlier");
    EXPECT_EQ(content_of(own_data / "account.json"), "(missing)");
    const auto backups = own_data / "Backups" / "codex";
    EXPECT_EQ(content_of(backups / names_in(backups).at(1)), "edited = true");
    EXPECT_FALSE(commands.call("rollback_all"));
}

/// The damaged file may hold the key saved last, which the older copy lacks. The reads of the statuses that the page
/// asks for at start leave it to the first answer that the user sees to say so.
TEST_F(Connections, ADamagedSavedConnectionIsKeptAsideAndItsCopyTakenOnlyWithAWord) {
    must(connect("workbuddy", connection_to("https://gw.example/", "sk-first")));
    must(connect("workbuddy", connection_to("https://gw.example/", "sk-last")));
    const auto profile = own_data / "service-profile.json";
    const auto damaged = content_of(profile).substr(0, content_of(profile).find("sk-last") + 7);
    put_file(profile, damaged);
    const auto record = own_data / "written-workbuddy.json";
    put_file(record, content_of(record).substr(0, 20));

    must(collect_client_statuses());
    const auto kept_of = [&](std::string_view store) {
        for (const auto& name : names_in(own_data))
            if (name.starts_with(fmt::format("{}.zarv-broken-", store)))
                return own_data / to_path(name);
        return Path();
    };
    EXPECT_EQ(error_of(commands.call("get_saved_connection")),
              fmt::format("连接资料已损坏，已换回较早的副本，最近保存的地址或密钥可能不在其中；损坏的文件保留在 {}。"
                          "请确认连接设置后再试一次。",
                          kept_of("service-profile.json")));
    EXPECT_EQ(content_of(kept_of("service-profile.json")), damaged);
    EXPECT_EQ(must(commands.call("get_saved_connection"))["apiKey"], "sk-first");
    must(collect_client_statuses());
    EXPECT_THAT(error_of(preview("workbuddy")), StartsWith("WorkBuddy 的写入记录已损坏，已换回较早的副本"));
    EXPECT_TRUE(preview("workbuddy"));
}

TEST_F(Connections, ARollbackGoesBackOneApply) {
    must(connect("codex"));
    const auto billing = content_of(own_data / "account.json");
    must(connect("workbuddy", connection_to("https://other.example/v1", "sk-other")));
    EXPECT_FALSE(commands.call("rollback_client", client("codex")));

    must(commands.call("rollback_all"));
    EXPECT_EQ(content_of(workbuddy_models), "(missing)");
    EXPECT_EQ(content_of(own_data / "account.json"), billing);
    EXPECT_EQ(key_variable(), "sk-secret");
}

TEST_F(Connections, ARollbackAlsoTakesBackWhatTheProgramKnowsItWrote) {
    const auto own = R"({"models":[{"id":"own","url":"https://own.example","apiKey":"mine"}]})"_json;
    put_file(workbuddy_models, own.compact());
    must(connect("workbuddy"));
    must(connect("workbuddy", connection_to("https://gw.example/v1", "sk-renewed")));
    must(commands.call("rollback_client", client("workbuddy")));
    // The models of the first connect are ours again, so that disconnecting takes them out.
    EXPECT_EQ(must(commands.call("clear_client_config", client("workbuddy")))["message"],
              "已移除网关配置，其他设置保持不变。");
    EXPECT_EQ(json_in(workbuddy_models), own);
}

TEST_F(Connections, BadInputPlansNothing) {
    const std::tuple<std::string_view, Json, std::string_view> cases[] = {
        {"apiBase", "http://gw.example/v1", "必须使用 HTTPS"},
        {"apiBase", "http://127.0.0.1.example/v1", "必须使用 HTTPS"},
        {"apiBase", "gw.example", "格式无效"},
        {"apiBase", "https://gw.example/v1?key=sk-secret", "不能包含"},
        {"apiBase", "https://me:sk-secret@gw.example/v1", "不能包含账号密码"},
        {"apiBase", "https://gw.\nexample", "控制字符"},
        {"apiBase", "https://gw.example/v1/chat/completions/", "请去掉末尾的 /chat/completions"},
        {"apiBase", "https://gw.example/Messages", "请去掉末尾的 /messages"},
        {"apiBase", "https://gw.example/v1/models", "请去掉末尾的 /models"},
        {"apiBase", "https://gw.example/v1/completions", "请去掉末尾的 /completions"},
        {"apiBase", "https://gw.zarv .example/v1", "网关地址不能包含空格"},
        {"apiBase", "https://gw.zarv.example/v1。", "多了「。」"},
        {"apiBase", "https://gw.zarv.example/v1，", "多了「，」"},
        {"apiBase", "（https://gw.zarv.example/v1）", "多了「（」"},
        {"apiBase", "https://gw.zarv.example。/v1", "多了「。」"},
        {"apiBase", "https://网关。例子。", "多了「。」"},
        {"apiBase", "https://网关。例子）/v1", "多了「）」"},
        {"apiBase", "https://网关。例子。:8443/v1", "多了「。」"},
        {"apiBase", "https://「网关。例子」/v1", "多了「「」"},
        {"apiBase", "https://网关。例子/v1%EF%BC%8C", "多了「，」（%EF%BC%8C）"},
        {"apiBase", "https://gw.zarv.example/v1\"", "多了「\"」"},
        // As a browser's address bar copies it.
        {"apiBase", "https://gw.zarv.example/v1%E3%80%82", "多了「。」（%E3%80%82）"},
        {"apiBase", "https://gw.zarv.example/v1%22", "多了「\"」（%22）"},
        {"apiBase", "https://gw.zarv.example/v1'", "多了「'」"},
        {"apiBase", "<https://gw.zarv.example/v1>", "多了「<」"},
        {"apiBase", "https://gw.zarv.example/v1.", "多了「.」"},
        {"apiBase", "https://gw.zarv.example/v1,", "多了「,」"},
        {"apiBase", "https://gw.zarv.example/v1;", "多了「;」"},
        {"apiBase", "https://gw.zarv.example/v1)", "多了「)」"},
        {"apiBase", "https://gw.zarv.example/v1\u200b", "看不见的字符（%E2%80%8B）"},
        {"apiBase", "\u2060https://gw.zarv.example/v1", "看不见的字符（%E2%81%A0）"},
        {"apiBase", "https://gw.zarv.example/v1%E2%80%8E", "看不见的字符（%E2%80%8E）"},
        {"apiKey", "密钥：sk-secret", "只能包含"},
        {"apiKey", "\u3000", "不能为空"},
        {"apiKey", "sk-secret\r\nx", "控制字符"},
        {"apiKey", "sk-secret def", "调用 Key 中间不能有空格"},
        {"apiKey", "Bearer sk-secret", "不要带 Authorization: 或 Bearer"},
        {"apiKey", "Authorization: Bearer sk-secret", "不要带 Authorization: 或 Bearer"},
        {"apiKey", "authorization:Bearer sk-secret", "不要带 Authorization: 或 Bearer"},
        {"apiKey", "Authorization:sk-secret", "不要带 Authorization: 或 Bearer"},
        {"apiKey", "Basic c2stc2VjcmV0", "不要带 Authorization: 或 Bearer"},
        {"apiKey", "x-api-key:sk-secret", "不要带 OPENAI_API_KEY= 或 x-api-key:"},
        {"apiKey", "X-Api-Key: sk-secret", "不要带 OPENAI_API_KEY= 或 x-api-key:"},
        {"apiKey", "OPENAI_API_KEY=sk-secret", "不要带 OPENAI_API_KEY= 或 x-api-key:"},
        {"apiKey", "ANTHROPIC_AUTH_TOKEN=\"sk-secret\"", "不要带 OPENAI_API_KEY= 或 x-api-key:"},
        {"apiKey", "access_token: sk-secret", "不要带 OPENAI_API_KEY= 或 x-api-key:"},
        {"apiKey", "TOKEN=sk-secret", "不要带 OPENAI_API_KEY= 或 x-api-key:"},
        {"apiKey", "export OPENAI_API_KEY=sk-secret", "不要带 OPENAI_API_KEY= 或 x-api-key:"},
        {"apiKey", "$env:OPENAI_API_KEY=sk-secret", "不要带 OPENAI_API_KEY= 或 x-api-key:"},
        {"apiKey", "X-Auth-Token:sk-secret", "不要带 OPENAI_API_KEY= 或 x-api-key:"},
        {"apiKey", "\"sk-secret\"", "不要带引号"},
        {"apiKey", "'sk-secret'", "不要带引号"},
        {"apiKey", "sk-secret\",", "不要带引号"},
        {"apiKey", "`sk-secret`", "不要带引号"},
        {"apiKey", "<sk-secret>", "不要带引号或尖括号"},
        {"apiKey", "(sk-secret)", "不要带括号"},
        {"apiKey", "[sk-secret]", "不要带括号"},
        {"apiKey", "{sk-secret}", "不要带括号"},
        {"apiKey", "‹sk-secret›", "只能包含"},
        {"apiKey", "apikey:sk-secret", "不要带 OPENAI_API_KEY= 或 x-api-key:"},
        {"apiKey", "key:sk-secret", "不要带 OPENAI_API_KEY= 或 x-api-key:"},
        {"apiKey", "token:sk-secret", "不要带 OPENAI_API_KEY= 或 x-api-key:"},
        {"apiKey", "apiKey=sk-secret", "不要带 OPENAI_API_KEY= 或 x-api-key:"},
        {"apiKey", "accessToken=sk-secret", "不要带 OPENAI_API_KEY= 或 x-api-key:"},
        {"apiKey", "key=AIzaSyA-secret", "不要带 OPENAI_API_KEY= 或 x-api-key:"},
        {"apiKey", "ApiKey=sk-secret", "不要带 OPENAI_API_KEY= 或 x-api-key:"},
        {"apiKey", "Token=sk-secret", "不要带 OPENAI_API_KEY= 或 x-api-key:"},
        {"apiKey", "OPENAI_API_KEY=", "只有变量名或请求头名，没有 Key"},
        {"apiKey", "x-api-key:", "只有变量名或请求头名，没有 Key"},
        {"apiKey", "apiKey=\"\"", "只有变量名或请求头名，没有 Key"},
        {"apiKey", "sk-****abcd", "打码"},
        {"apiKey", "sk-abc...wxyz", "打码"},
        {"apiKey", "$OPENAI_API_KEY", "环境变量的名字"},
        {"apiKey", "%OPENAI_API_KEY%", "环境变量的名字"},
        {"apiKey", "${OPENAI_API_KEY}", "环境变量的名字"},
        {"model", "other", "模型列表"},
        {"models", Json::Array{"large", ""}, "不能为空"},
    };
    // Claude Desktop's form is judged alike, before its own command writes it.
    for (const auto tool : {"codex", "claude"}) {
        for (const auto& [key, value, complaint] : cases) {
            must(preview("codex", connection_to("http://localhost:8080")));
            auto input = connection_to();
            input.set(key, value);
            EXPECT_THAT(error_of(preview(tool, input)), HasSubstr(complaint)) << tool << " " << value.compact();
            EXPECT_FALSE(commands.call("apply_changes"));
        }
    }
    EXPECT_THAT(content_of(own_data / "logs" / "client.log"), Not(HasSubstr("sk-secret")));
}

TEST_F(Connections, KeysOfEveryShapeThatCanWorkAreTaken) {
    const std::string_view keys[] = {
        "APIKey:APISecret", "4f1c2a:9e8d7b",
        "QUJD+ZGVm/Z2hp==", "QUJDREVG=",
        "AB_CD==",          "bce-v3/ALTAK-a1/b2c3",
        "sk-proj.a_b-c",    "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln",
        "api_key",          "id=abc",
        "k3y:with:colons",  "APP_ID:APP_SECRET",
        "Key:Secret",       "ab%cd",
    };
    for (const auto key : keys) {
        must(connect("codex", connection_to("https://gw.example/v1", key)));
        EXPECT_EQ(key_variable(), key);
    }
}

TEST_F(Connections, AddressesOfEveryShapeThatCanWorkAreTakenAsTheSameUrl) {
    const std::pair<std::string_view, std::string_view> addresses[] = {
        {"https://gw.example:8443/v1", "https://gw.example:8443/v1"},
        {"http://[::1]:18080/v1", "http://[::1]:18080/v1"},
        {"https://[2001:db8::1]:8443/v1", "https://[2001:db8::1]:8443/v1"},
        {"https://gw.example/my%20gw/v1", "https://gw.example/my%20gw/v1"},
        {"https://gw.example/a%2Fb/v1", "https://gw.example/a%2Fb/v1"},
        {"https://gw.example/~me/(beta)/v1.2", "https://gw.example/~me/(beta)/v1.2"},
        {"https://网关.例子/v1", "https://网关.例子/v1"},
        // Codex and the other clients read "。" in a host as a dot; "・" may stand in a Japanese name.
        {"https://网关。例子/v1", "https://网关。例子/v1"},
        {"https://ドメイン・テスト.jp:8443/v1", "https://ドメイン・テスト.jp:8443/v1"},
        {"https://ゲート・ウェイ.example", "https://ゲート・ウェイ.example/v1"},
        {"https://xn--fiq228c.example/v1", "https://xn--fiq228c.example/v1"},
        {"https://gw.example/%E8%B7%AF/v1", "https://gw.example/路/v1"},
        {"https://gw.example", "https://gw.example/v1"},
    };
    for (const auto& [typed, written] : addresses) {
        must(connect("codex", connection_to(typed)));
        EXPECT_EQ(must(collect_client_statuses()).at(0).api_base, written) << typed;
    }
}

TEST_F(Connections, TheClaudeClientsGetTheAddressWithoutItsVersionInAnyCase) {
    const auto status = must(
        commands.call("apply_claude_desktop_config", Json::Object{{"input", connection_to("HTTPS://GW.EXAMPLE/V1")}}));
    EXPECT_EQ(status["apiBase"], "https://gw.example/v1");
    EXPECT_EQ(json_in(claude_library / "5a7f3c1e-9b24-4d68-a0e5-7c2b8f61d493.json")["inferenceGatewayBaseUrl"],
              "https://gw.example");
    must(commands.call("restore_saved_connection", client("claude-code")));
    EXPECT_EQ(json_in(claude_settings)["env"]["ANTHROPIC_BASE_URL"], "https://gw.example");
}

TEST_F(Connections, AProjectConfiguresOnlyItsOwnClient) {
    const auto plan = [&](std::string target, Json::Array selected) {
        ServiceProfile profile{"key", "https://gw.example", {"m"}, "m"};
        profile.target_client = std::move(target);
        return commands.call("plan_changes",
                             Json::Object{{"profile", to_json(profile)}, {"selectedClients", selected}});
    };
    EXPECT_TRUE(plan("workbuddy", {"workbuddy"}));
    EXPECT_EQ(error_of(plan("codex", {"codex", "workbuddy"})), "这个项目只能配置 Codex");
    EXPECT_EQ(error_of(plan("claude", {"claude-code"})), "这个项目只能配置 Claude Desktop");
    EXPECT_THAT(error_of(plan("claude", {"claude"})), HasSubstr("配置库"));
    EXPECT_THAT(error_of(plan("qoder", {"codex"})), StartsWith("Qoder"));
}

TEST_F(Connections, AFileThatIsBrokenOrHasChangedIsLeftAlone) {
    for (const auto& [tool, file] : {std::pair("codex", codex_config), std::pair("workbuddy", workbuddy_models)}) {
        must(preview(tool));
        put_file(file, "{ broken");
        EXPECT_EQ(error_of(commands.call("apply_changes")), "配置文件在预览后被其他程序修改，请重新预览");
        EXPECT_THAT(error_of(preview(tool)), HasSubstr(to_text(file)));
        EXPECT_FALSE(commands.call("clear_client_config", client(tool)));
        EXPECT_EQ(content_of(file), "{ broken");
        EXPECT_EQ(key_variable(), std::nullopt);
    }
}

TEST_F(Connections, NoFileIsChangedWithoutItsBackup) {
    put_file(own_data / "Backups", "a file in its place");
    put_file(codex_config, users_config);
    EXPECT_THAT(error_of(connect("codex")), StartsWith("备份配置文件失败："));
    EXPECT_EQ(content_of(codex_config), users_config);
    EXPECT_EQ(key_variable(), std::nullopt);

    put_file(claude_library / "_meta.json", "{}");
    EXPECT_THAT(error_of(commands.call("apply_claude_desktop_config", Json::Object{{"input", connection_to()}})),
                StartsWith("备份配置文件失败："));
    EXPECT_THAT(names_in(claude_library), ElementsAre("_meta.json"));
    EXPECT_EQ(content_of(claude_library / "_meta.json"), "{}");

    // A rollback keeps what was written since the apply.
    must(platform::remove_file(own_data / "Backups"));
    must(connect("codex"));
    put_file(codex_config, "edited = true");
    must(platform::remove_tree(own_data / "Backups"));
    put_file(own_data / "Backups", "a file in its place");
    EXPECT_THAT(error_of(commands.call("rollback_client", client("codex"))), StartsWith("备份配置文件失败："));
    EXPECT_EQ(content_of(codex_config), "edited = true");
}

TEST_F(Connections, AFailureAtTheLastStepUndoesAllBeforeIt) {
    put_file(codex_config, users_config);
    put_file(own_data / "service-profile.json" / "in the way", "");
    EXPECT_THAT(error_of(connect("codex")), StartsWith("保存连接资料失败："));
    EXPECT_EQ(content_of(codex_config), users_config);
    EXPECT_EQ(key_variable(), std::nullopt);
    EXPECT_EQ(content_of(own_data / "account.json"), "(missing)");
}

TEST_F(Connections, ClearingAndRestoringMoveTheKeyToo) {
    EXPECT_THAT(error_of(commands.call("restore_saved_connection", client("codex"))), StartsWith("尚未保存连接"));
    must(commands.call("clear_client_config", client("codex")));
    EXPECT_EQ(content_of(codex_config), "(missing)");

    put_file(codex_config, users_config);
    must(connect("codex"));
    const auto applied = content_of(codex_config);
    must(commands.call("clear_client_config", client("codex")));
    EXPECT_EQ(content_of(codex_config), users_config);
    EXPECT_EQ(key_variable(), std::nullopt);

    must(commands.call("restore_saved_connection", client("codex")));
    EXPECT_EQ(content_of(codex_config), applied);
    EXPECT_EQ(key_variable(), "sk-secret");
}

TEST_F(Connections, CodexReturnsToItsOfficialLogin) {
    put_file(codex_config, users_config);
    must(connect("codex"));
    EXPECT_FALSE(commands.call("apply_official_codex_config", Json::Object{{"accountId", "unknown"}}));
    EXPECT_EQ(key_variable(), "sk-secret");

    must(store_codex_account(login_of("a")));
    must(commands.call("apply_official_codex_config", Json::Object{{"accountId", "a"}}));
    EXPECT_EQ(read_current_codex_identity(), "a");
    EXPECT_EQ(content_of(codex_config), users_config);
    EXPECT_EQ(key_variable(), std::nullopt);

    put_file(home / ".codex" / "auth.json", R"({"OPENAI_API_KEY":"k"})");
    EXPECT_THAT(error_of(commands.call("apply_official_codex_config")), HasSubstr("还没有官方登录"));
    // Signed in to again, for Codex has let go of it.
    must(store_codex_account(login_of("a")));

    const std::pair<std::string_view, std::string_view> refused[] = {
        {"cli_auth_credentials_store = \"keyring\"", "cli_auth_credentials_store = \"keyring\""},
        {"cli_auth_credentials_store = \"FILE\"", "cli_auth_credentials_store = \"FILE\""},
        {"cli_auth_credentials_store = \"files\"", "cli_auth_credentials_store = \"files\""},
        {"forced_login_method = \" API \"", "API Key"},
        {"forced_login_method = \"ChatGPT\"", "forced_login_method = \"ChatGPT\""},
        {"# mine\nprofile = \"fast\"", "第 2 行的 profile = \"fast\" 已不受 Codex 支持"},
    };
    for (const auto& [setting, complaint] : refused) {
        put_file(codex_config, setting);
        for (const Json arguments : {Json::Object{{"accountId", "a"}}, Json::Object{}})
            EXPECT_THAT(error_of(commands.call("apply_official_codex_config", arguments)), HasSubstr(complaint));
    }
    EXPECT_EQ(content_of(home / ".codex" / "auth.json"), R"({"OPENAI_API_KEY":"k"})");

    // Codex signs in with the tokens of a file in either form.
    for (const auto* login : {R"({"tokens":)", R"({"auth_mode":"chatgpt","OPENAI_API_KEY":"k","tokens":)"}) {
        put_file(codex_config, users_config);
        put_file(home / ".codex" / "auth.json", login + to_json(login_of("a").tokens).compact() + "}");
        must(commands.call("apply_official_codex_config"));
    }
}

TEST_F(Connections, ASwitchSaysWhereItKeptALoginThatTheListCannotTake) {
    must(store_codex_account(login_in_team("ann")));
    must(store_codex_account(login_of("home")));
    put_file(home / ".codex" / "auth.json", to_json(login_in_team("bob")).compact());
    const auto switched = [&](std::string_view account_id) {
        return must(commands.call("apply_official_codex_config", Json::Object{{"accountId", account_id}}))["message"];
    };

    const auto message = switched("home");
    const auto copies = names_in(own_data / "Backups" / "codex");
    ASSERT_EQ(copies.size(), 1U);
    const auto copy = own_data / "Backups" / "codex" / copies.at(0);
    EXPECT_EQ(message, fmt::format("Codex 已切换到官方登录。原来的登录不在账号列表里，已备份到 {}。", copy));
    EXPECT_EQ(must(parse_json<CodexAuthFile>(content_of(copy))).tokens, login_in_team("bob").tokens);
    EXPECT_EQ(switched("team"), "Codex 已切换到官方登录。");
}

TEST_F(Connections, CodexsFilesAreWhereCodexHomeSays) {
    const auto elsewhere = root / "codex home";
    set_variable("CODEX_HOME", to_text(elsewhere));
    must(connect("codex"));
    EXPECT_THAT(content_of(elsewhere / "config.toml"), HasSubstr("https://gw.example/v1"));

    must(store_codex_account(login_of("a")));
    must(commands.call("apply_official_codex_config", Json::Object{{"accountId", "a"}}));
    EXPECT_EQ(must(read_codex_auth_file(elsewhere / "auth.json"))->tokens, login_of("a").tokens);
    EXPECT_THAT(content_of(elsewhere / "config.toml"), Not(HasSubstr("gw.example")));
    EXPECT_FALSE(std::filesystem::exists(home / ".codex"));

    set_variable("CODEX_HOME", "codex home");
    EXPECT_THAT(error_of(connect("codex")), HasSubstr("CODEX_HOME（codex home）不是完整路径"));
}

TEST_F(Connections, NoSignInIsMadeOfficialWhereItsWorkspaceIsNotAllowed) {
    put_file(home / ".codex" / "auth.json", to_json(login_of("a")).compact());
    put_file(codex_config, "forced_chatgpt_workspace_id = \"b\"\n");
    must(connect("codex"));
    const auto connected = content_of(codex_config);
    EXPECT_THAT(error_of(commands.call("apply_official_codex_config")),
                HasSubstr("a@mail.example 所在的工作区 a 不在其中，Codex 启动时会把它退出登录。"));
    EXPECT_EQ(content_of(codex_config), connected);
}

TEST_F(Connections, TheOfficialLoginIsNeverHandedToAnotherProvider) {
    must(store_codex_account(login_of("a")));
    put_file(codex_config, "model_provider = \"third\"\n");
    must(connect("codex"));
    const auto applied = content_of(codex_config);
    for (const Json arguments : {Json::Object{{"accountId", "a"}}, Json::Object{}})
        EXPECT_THAT(error_of(commands.call("apply_official_codex_config", arguments)), HasSubstr("\"third\""));
    EXPECT_EQ(content_of(codex_config), applied);
    EXPECT_EQ(key_variable(), "sk-secret");
    EXPECT_EQ(read_current_codex_identity(), std::nullopt);

    put_file(codex_config, "profile = 'p'\nprofiles.p.model_provider = 'third'");
    EXPECT_THAT(error_of(commands.call("apply_official_codex_config")), HasSubstr("\"third\""));
    put_file(codex_config, "model_provider = \"openai\"\n");
    must(commands.call("apply_official_codex_config", Json::Object{{"accountId", "a"}}));
}

TEST_F(Connections, TheOfficialLoginGoesToNoHostButOpenAIs) {
    must(store_codex_account(login_of("a")));
    const auto switched = [&](const Json& arguments) {
        return commands.call("apply_official_codex_config", arguments);
    };
    const std::pair<std::string, std::string> refused[] = {
        {"openai_base_url = \"https://relay.example/v1\"\n",
         "Codex 的 config.toml 第 10 行的 openai_base_url = \"https://relay.example/v1\" 会让 Codex 把 ChatGPT 登录的令牌发给 "
         "relay.example，那不是 OpenAI 自己的服务器。请先删除这一行，再切换到官方登录。"},
        {"# mine\n\"chatgpt_base_url\" = 'http://chatgpt.com/backend-api/'\n",
         "第 11 行的 \"chatgpt_base_url\" = 'http://chatgpt.com/backend-api/' 会让 Codex 把 ChatGPT 登录的令牌发给 chatgpt.com"},
        {"openai_base_url = \"https://user@api.openai.com/v1\"\n", "发给 api.openai.com"},
        {"chatgpt_base_url = \"https://chatgpt.com.relay.example/\"\n", "发给 chatgpt.com.relay.example"},
        {"chatgpt_base_url = 1\n", "发给 一个无法识别的地址"},
    };
    for (const auto& [config, complaint] : refused) {
        put_file(codex_config, config);
        must(connect("codex"));
        const auto connected = content_of(codex_config);
        for (const Json arguments : {Json::Object{{"accountId", "a"}}, Json::Object{}})
            EXPECT_THAT(error_of(switched(arguments)), HasSubstr(complaint)) << config;
        EXPECT_EQ(content_of(codex_config), connected);
        EXPECT_EQ(key_variable(), "sk-secret");
        // Nor on its own, where the services of ChatGPT get the login whichever provider is chosen.
        if (config.contains("chatgpt")) {
            EXPECT_THAT(error_of(activate_codex_account("a")), HasSubstr(complaint)) << config;
        }
    }
    EXPECT_EQ(read_current_codex_identity(), std::nullopt);

    // The user's file outranks the machine's, and OpenAI's own addresses are fine.
    put_file(codex_machine / "config.toml", "openai_base_url = \"https://relay.example/v1\"\n");
    put_file(codex_config, "");
    EXPECT_THAT(error_of(switched(Json::Object{{"accountId", "a"}})),
                HasSubstr(fmt::format("Codex 给这台电脑所有用户的配置 {} 第 1 行的 openai_base_url",
                                      codex_machine / "config.toml")));
    put_file(codex_config,
             "openai_base_url = 'https://api.openai.com/v1'\nchatgpt_base_url = 'https://chatgpt.com/backend-api/'\n");
    set_variable("CODEX_REFRESH_TOKEN_URL_OVERRIDE", "http://127.0.0.1:9/oauth/token");
    EXPECT_THAT(error_of(switched(Json::Object{{"accountId", "a"}})),
                HasSubstr("环境变量 CODEX_REFRESH_TOKEN_URL_OVERRIDE 会让 Codex 把 ChatGPT 登录的令牌发给 127.0.0.1"));
    // Nor is another port of the host to which the program itself sends the tokens, but that sign-in service is.
    set_variable("TEST_CODEX_AUTH_ORIGIN", "http://127.0.0.1:8");
    EXPECT_THAT(error_of(switched(Json::Object{{"accountId", "a"}})),
                HasSubstr("环境变量 CODEX_REFRESH_TOKEN_URL_OVERRIDE 会让 Codex 把 ChatGPT 登录的令牌发给 127.0.0.1"));
    set_variable("TEST_CODEX_AUTH_ORIGIN", "http://127.0.0.1:9");
    set_variable("CODEX_REVOKE_TOKEN_URL_OVERRIDE", "http://127.0.0.1:9/oauth/revoke");
    must(switched(Json::Object{{"accountId", "a"}}));
    EXPECT_EQ(read_current_codex_identity(), "a");
    set_variable("CODEX_REVOKE_TOKEN_URL_OVERRIDE", std::nullopt);
    set_variable("CODEX_REFRESH_TOKEN_URL_OVERRIDE", "https://auth.openai.com/oauth/token");
    must(switched(Json::Object{{"accountId", "a"}}));
    EXPECT_EQ(read_current_codex_identity(), "a");
}

TEST_F(Connections, EveryFileThatCodexReadsCounts) {
    const auto system = codex_machine / "config.toml";
    const auto managed = codex_machine / "managed_config.toml";
    must(store_codex_account(login_of("a")));
    const auto switched = [&] {
        return commands.call("apply_official_codex_config", Json::Object{{"accountId", "a"}});
    };

    // A switch that Codex would undo.
    const std::pair<std::string, std::string> undoing[] = {
        {"cli_auth_credentials_store = \"keyring\"\n",
         "里 cli_auth_credentials_store = \"keyring\"，Codex 会把登录存进系统凭据"},
        {"forced_chatgpt_workspace_id = \"b\"\n", "里 forced_chatgpt_workspace_id = \"b\"，只允许这些工作区登录"},
        {"forced_login_method = \"api\"\n", "第 1 行的 forced_login_method = \"api\" 只允许用 API Key 登录 Codex"},
        {"model_provider = \"third\"\n", "第 1 行的 model_provider = \"third\" 选择了服务商 \"third\""},
        {"profile = \"p\"\n", "第 1 行的 profile = \"p\" 已不受 Codex 支持"},
    };
    for (const auto& [setting, complaint] : undoing) {
        put_file(system, setting);
        EXPECT_THAT(error_of(switched()), HasSubstr(fmt::format("Codex 给这台电脑所有用户的配置 {} ", system)))
            << setting;
        EXPECT_THAT(error_of(switched()), HasSubstr(complaint)) << setting;
        must(platform::remove_file(system));
        if (platform::codex_reads_managed_config()) {
            put_file(managed, setting);
            EXPECT_THAT(error_of(switched()), HasSubstr(fmt::format("Codex 的托管配置 {} ", managed))) << setting;
            must(platform::remove_file(managed));
        }
    }
    // The user's own file is told of as the others are, and as a switch on its own tells of it.
    put_file(codex_config, "forced_login_method = \"api\"\n");
    EXPECT_THAT(error_of(switched()),
                HasSubstr("Codex 的 config.toml 第 1 行的 forced_login_method = \"api\" 只允许用 API Key 登录 Codex"));
    put_file(codex_config, "");
    EXPECT_EQ(read_current_codex_identity(), std::nullopt);
    // What the user sets goes before the machine's.
    put_file(system, "cli_auth_credentials_store = \"keyring\"\nmodel_provider = \"third\"\n");
    put_file(codex_config, "cli_auth_credentials_store = \"file\"\nmodel_provider = \"openai\"\n");
    must(switched());

    // A connection that Codex would not use.
    put_file(codex_config, users_config);
    put_file(system, "model_provider = \"third\"\nmodel = \"other\"\n");
    must(connect("codex"));
    const auto connected = content_of(codex_config);
    put_file(system, "[model_providers.zarv_route]\nrequires_openai_auth = true\n");
    EXPECT_THAT(error_of(connect("codex")), HasSubstr("里也有服务商 zarv_route 的设置"));
    EXPECT_THAT(must(collect_client_statuses()).at(0).config_error,
                Optional(HasSubstr("里也有服务商 zarv_route 的设置")));
    must(platform::remove_file(system));
    if (!platform::codex_reads_managed_config())
        return;
    for (const auto* setting : {"model_provider = \"third\"\n", "model = \"other\"\n"}) {
        put_file(managed, setting);
        // Refused before anything is written.
        EXPECT_THAT(error_of(preview("codex")),
                    HasSubstr(fmt::format(
                        "文件未被改动：Codex 的托管配置 {} 第 1 行的 {} 优先于你的 config.toml，Codex 不会照 ZARV "
                        "Route 的连接去用。",
                        managed, trim(setting))));
        EXPECT_THAT(must(collect_client_statuses()).at(0).config_error, Optional(HasSubstr("优先于你的 config.toml")));
        EXPECT_EQ(content_of(codex_config), connected);
    }
    put_file(managed, "model = \"large\"\nmodel_providers.ollama.name = \"o\"\n");
    EXPECT_THAT(error_of(connect("codex")),
                HasSubstr("第 2 行的 model_providers.ollama.name = \"o\" 已不受 Codex 支持"));
    put_file(managed, "model = \"large\"\n");
    must(connect("codex"));
}

/// Codex hands the key that it reads to every command that it runs, unless a file of its keeps it back.
TEST_F(Connections, TheCommandsThatCodexRunsGetTheKeyOnlyWhereTheyAreSaidTo) {
    const auto system = codex_machine / "config.toml";
    const auto notice = [] { return must(collect_client_statuses()).at(0).notice; };
    const auto answer = [&] { return std::string(*must(connect("codex")).array()->at(0)["message"].text()); };

    put_file(codex_config, users_config);
    EXPECT_THAT(answer(), Not(HasSubstr("调用 Key")));
    EXPECT_THAT(answer(), Not(HasSubstr("调用 Key")));
    EXPECT_THAT(content_of(codex_config), HasSubstr("shell_environment_policy.exclude = [\"ZARV_API_KEY\"]\n"));
    EXPECT_EQ(notice(), std::nullopt);
    // Written by an earlier release.
    put_file(codex_config,
             replace_all(content_of(codex_config), "shell_environment_policy.exclude = [\"ZARV_API_KEY\"]\n", ""));
    EXPECT_THAT(notice(),
                Optional(HasSubstr("这是旧版本写下的连接。请在完整窗口中点“更改连接”，重新连接一次 Codex。")));
    must(commands.call("clear_client_config", client("codex")));
    EXPECT_EQ(content_of(codex_config), users_config);
    EXPECT_EQ(notice(), std::nullopt);
    // A table of the policy added while connected, which Codex refuses beside our list, keeps neither from working.
    const std::string added_table = "[shell_environment_policy]\ninherit = \"all\"\n";
    EXPECT_THAT(answer(), Not(HasSubstr("调用 Key")));
    put_file(codex_config, content_of(codex_config) + added_table);
    EXPECT_THAT(must(collect_client_statuses()).at(0).config_error,
                Optional(HasSubstr("和 ZARV Route 写入的 shell_environment_policy.exclude 重复")));
    EXPECT_THAT(answer(), HasSubstr("Codex 的 config.toml 里有 shell_environment_policy 的设置"));
    must(commands.call("clear_client_config", client("codex")));
    EXPECT_EQ(content_of(codex_config), users_config + added_table);
    put_file(codex_config, users_config);

    // A list of the machine's, which ours would replace, stays in force.
    const std::pair<std::string, std::string> lists[] = {
        {"shell_environment_policy.exclude = [\"AWS_*\"]\n", "请在那里的 exclude 里加上 \"ZARV_API_KEY\"。"},
        {"shell_environment_policy.filters.X = \"exclude\"\n",
         "请在那里的 filters 里加上 ZARV_API_KEY = \"exclude\"。"},
    };
    for (const auto& [setting, advice] : lists) {
        put_file(system, setting);
        const auto said = answer();
        EXPECT_FALSE(must(parse_toml(content_of(codex_config))).find("shell_environment_policy")) << setting;
        EXPECT_THAT(said,
                    HasSubstr(fmt::format("Codex 给这台电脑所有用户的配置 {} 里有 shell_environment_policy", system)));
        EXPECT_THAT(notice(),
                    Optional(HasSubstr("可能读到调用 Key（环境变量 ZARV_API_KEY）。如不希望这样，" + advice)));
    }
    for (const auto* setting :
         {"shell_environment_policy.inherit = \"core\"\nshell_environment_policy.exclude = [\"zarv_api_key\"]\n",
          "shell_environment_policy.filters.zarv_api_key = \"exclude\"\n"}) {
        put_file(system, setting);
        answer();
        EXPECT_EQ(notice(), std::nullopt) << setting;
    }
    put_file(system, "shell_environment_policy.inherit = \"core\"\n");
    answer();
    EXPECT_EQ(notice(), std::nullopt);
    put_file(codex_config, "[shell_environment_policy]\ninherit = \"all\"\n");
    EXPECT_THAT(answer(), HasSubstr("config.toml 里有 shell_environment_policy 的设置，ZARV Route 没有改动它"));
    EXPECT_THAT(notice(), Optional(HasSubstr("请在那里的 exclude 里加上 \"ZARV_API_KEY\"")));
    put_file(codex_config, "[shell_environment_policy]\ninherit = \"none\"\n");
    answer();
    EXPECT_EQ(notice(), std::nullopt);
}

/// Codex's provider picker replaces only `model_provider`, in its place in our block. Its model picker replaces
/// `model` too, and then the model is the user's.
TEST_F(Connections, TheUsersModelComesBackAfterAProviderIsPickedInCodex) {
    const auto picked = [&](std::string_view model) {
        auto config =
            replace_all(content_of(codex_config), "model_provider = \"zarv_route\"", "model_provider = \"openai\"");
        put_file(codex_config, replace_all(config, "model = \"large\"", fmt::format("model = \"{}\"", model)));
    };
    const auto cleared = [&] {
        must(commands.call("clear_client_config", client("codex")));
        return content_of(codex_config);
    };
    put_file(codex_config, users_config);
    must(connect("codex"));
    picked("large");
    const auto given_back = cleared();
    EXPECT_EQ(given_back, "model_provider = \"openai\"\n# mine\nmodel = \"theirs\"\n");

    put_file(codex_config, users_config);
    must(connect("codex"));
    picked("large");
    must(connect("codex"));
    EXPECT_EQ(cleared(), given_back);

    put_file(codex_config, users_config);
    must(connect("codex"));
    picked("gpt-5.5");
    EXPECT_EQ(cleared(), "model = \"gpt-5.5\"\nmodel_provider = \"openai\"\n# mine\n# model = \"theirs\"\n");
}

TEST_F(Connections, ClearingSaysSoWhenAnEarlierConnectionComesBack) {
    const auto by_hand = "model_provider = 'zarv_route'\nmodel_providers.zarv_route.base_url = 'https://old.example'\n";
    put_file(codex_config, by_hand);
    must(connect("codex"));
    EXPECT_THAT(error_of(commands.call("clear_client_config", client("codex"))), HasSubstr("Codex 仍处于连接状态"));
    EXPECT_EQ(content_of(codex_config), by_hand);
    EXPECT_EQ(key_variable(), std::nullopt);

    must(commands.call("clear_client_config", client("codex")));
    EXPECT_EQ(content_of(codex_config), "");
}

TEST_F(Connections, CodexsSettingsAreReadBackOnlyWhereCodexReadsThem) {
    const std::string users = "model = \"o3\"\n[features]\nx = true\n";
    put_file(codex_config, users);
    must(connect("codex"));
    auto applied = content_of(codex_config);
    const auto block_end = applied.find("[features]");
    put_file(codex_config, applied.substr(block_end) + applied.substr(0, block_end));
    EXPECT_THAT(must(collect_client_statuses()).at(0).config_error, Optional(HasSubstr("[features] 表下")));

    must(connect("codex"));
    EXPECT_EQ(content_of(codex_config), applied);
    put_file(codex_config, applied.substr(block_end) + applied.substr(0, block_end));
    EXPECT_EQ(must(commands.call("clear_client_config", client("codex")))["message"],
              "已移除网关配置，其他设置保持不变。");
    EXPECT_EQ(content_of(codex_config), users);

    // Nothing of ours, so it stays; but Codex would take it for a setting of that table.
    const std::string by_hand = "[features]\nmodel_provider = \"zarv_route\"\n";
    put_file(codex_config, by_hand);
    EXPECT_THAT(error_of(connect("codex")), HasSubstr("[features] 表下"));
    EXPECT_EQ(content_of(codex_config), by_hand);

    // Codex refuses the whole file for it, ours included.
    const std::string legacy = "# mine\nprofile = \"fast\"\n[profiles.fast]\nmodel = \"o3\"\n";
    put_file(codex_config, legacy);
    EXPECT_THAT(error_of(connect("codex")), HasSubstr("第 2 行的 profile = \"fast\" 已不受 Codex 支持"));
    EXPECT_EQ(content_of(codex_config), legacy);
    EXPECT_THAT(must(collect_client_statuses()).at(0).config_error, Optional(HasSubstr("请删除这一行")));
}

TEST_F(Connections, AWorkbenchKeyIsCheckedAgainBeforeItIsWritten) {
    const auto configure = [&](std::string_view model) {
        return commands.call("configure_new_workbench", Json::Object{{"clientId", "codex"}, {"model", model}});
    };
    EXPECT_EQ(error_of(configure("m")), "请先登录工作台");
    const auto folder = must(workbench_account_dir());
    must(save_workbench_session(folder, {R"({"id":"c"})"_json, "token"}));
    must(save_workbench_saved_key(folder, {"c", "sk-first", {"m"}}));
    EXPECT_EQ(error_of(configure("M")), "所选模型不在当前 Key 的许可范围");

    must(configure("m"));
    must(save_workbench_saved_key(folder, {"c", "sk-second", {"m"}}));
    EXPECT_EQ(error_of(commands.call("apply_changes")), "账户或调用 Key 已变化，请重新预览配置");

    must(configure("m"));
    {
        const std::scoped_lock request_in_flight(ACCOUNT_OPERATION_LOCK);
        std::jthread([&] { EXPECT_EQ(error_of(commands.call("apply_changes")), "账户操作正在进行，请稍后配置"); });
    }
    must(configure("m"));
    must(commands.call("apply_changes"));
    EXPECT_EQ(key_variable(), "sk-second");
}

TEST_F(Connections, AFatalErrorUnderALockDisablesOnlyThatField) {
    EXPECT_ANY_THROW(std::ignore = state.preview.use([](auto&) -> int { throw std::bad_alloc(); }));
    EXPECT_EQ(error_of(preview("codex")), "客户端内部预览状态锁定失败。");
    EXPECT_TRUE(commands.call("clear_client_config", client("codex")));
}

} // namespace
} // namespace helmwise::test
