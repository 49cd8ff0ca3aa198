#include "base/text.h"
#include "codex_accounts/commands.h"
#include "codex_accounts/sign_ins.h"
#include "kit/calls.h"
#include "storage/atomic_file.h"

#include <thread>

namespace helmwise::test {
namespace {

struct AccountStore : SignIns {
    Commands commands{register_codex_accounts_commands};
};

TEST_F(AccountStore, TheIdentityComesFromTheClaims) {
    auto claims = R"({"email":" a@mail.example "})"_json;
    claims.set(settings::auth_claims_namespace(), R"({"chatgpt_account_id":" a ","user_id":"u",
        "organizations":["o","p"],"chatgpt_plan_type":"plus","chatgpt_subscription_active_until":7})"_json);
    const auto padded_and_unsigned = "h." + to_base64url(claims.compact()) + "==";
    EXPECT_EQ(to_json(must(codex_identity_from_tokens({.account_id = "a", .id_token = padded_and_unsigned}))),
              R"({"accountId":"a","email":"a@mail.example","userId":"u","organizationId":"o","planType":"plus"})"_json);

    const auto only_email = id_token_with(R"({"email":"b@mail.example"})"_json);
    EXPECT_EQ(must(codex_identity_from_tokens({.account_id = " b ", .id_token = only_email})).account_id, "b");
}

TEST_F(AccountStore, AnUnusableLoginIsNotImported) {
    const auto with = [](std::string id_token, std::string account_id = "") {
        return to_json(CodexAuthFile{.tokens = {"access", account_id, id_token, "refresh"}}).compact();
    };
    const std::pair<std::string, std::string> cases[] = {
        {R"({"OPENAI_API_KEY":"key"})", "本机还没有 Codex 登录态，"},
        {R"({"tokens":null})", "Codex 登录态格式无法识别："},
        {R"({"tokens":"secret"})", "Codex 登录态格式无法识别："},
        {R"({"tokens":{"access_token":"secret)", "Codex 登录态格式无法识别："},
        {std::string(utf8_bom) + with(id_token_of("a")), "Codex 登录态格式无法识别："},
        {with(" "), "令牌不完整"},
        {with("secret"), "不是 JWT 格式。"},
        {with("h.Pz8/.s"), "无法解码。"},
        {with("h.e31.s"), "无法解码。"},
        {with("h..s"), "不是有效 JSON。"},
        {with(id_token_with(R"({"email":" "})"_json), "a"), "没有邮箱，"},
        {with(id_token_with(R"({"email":"a@mail.example"})"_json)), "没有账号标识，"},
        {with(id_token_of("a"), "b"), "自相矛盾，"},
    };
    for (const auto& [content, message] : cases) {
        put_file(auth_file, content);
        EXPECT_THAT(error_of(import_codex_account()), AllOf(HasSubstr(message), Not(HasSubstr("secret")))) << content;
        EXPECT_EQ(read_current_codex_identity(), std::nullopt) << content;
    }
    EXPECT_EQ(content_of(store_file), "(missing)");
}

TEST_F(AccountStore, AnOfficialLoginHasTheModeOfTokensAndAnAccessToken) {
    EXPECT_FALSE(codex_uses_official_login());
    const std::pair<std::string, bool> cases[] = {
        {R"({"auth_mode":"chatgpt","OPENAI_API_KEY":null,"tokens":{"access_token":"a"}})", true},
        {R"({"auth_mode":"chatgpt","OPENAI_API_KEY":"","tokens":{"access_token":"a"}})", true},
        {R"({"auth_mode":"ChatGPT","tokens":{"access_token":"a"}})", false},
        {R"({"auth_mode":"chatgpt","tokens":{"id_token":"a"}})", false},
    };
    for (const auto& [content, official] : cases) {
        put_file(auth_file, content);
        EXPECT_EQ(codex_uses_official_login(), official) << content;
    }
}

TEST_F(AccountStore, TheActiveAccountIsTheOneCodexSignsInWith) {
    must(store_codex_account(login_of("a")));
    const auto tokens = to_json(login_of("a").tokens).compact();
    // What `codex login status` says of each file.
    const std::pair<std::string, bool> cases[] = {
        {R"({"tokens":)" + tokens + "}", true},
        {R"({"OPENAI_API_KEY":null,"tokens":)" + tokens + "}", true},
        {R"({"auth_mode":null,"tokens":)" + tokens + "}", true},
        {R"({"auth_mode":"chatgpt","OPENAI_API_KEY":"sk-x","tokens":)" + tokens + "}", true},
        {R"({"auth_mode":"chatgptAuthTokens","tokens":)" + tokens + "}", true},
        {R"({"OPENAI_API_KEY":"sk-x","tokens":)" + tokens + "}", false},
        {R"({"OPENAI_API_KEY":"","tokens":)" + tokens + "}", false},
        {R"({"auth_mode":"apikey","OPENAI_API_KEY":"sk-x","tokens":)" + tokens + "}", false},
        {R"({"auth_mode":"ChatGPT","tokens":)" + tokens + "}", false},
        {R"({"auth_mode":"personalAccessToken","personal_access_token":"t","tokens":)" + tokens + "}", false},
        {R"({"personal_access_token":"","tokens":)" + tokens + "}", false},
        {R"({"bedrock_api_key":{"api_key":"k","region":"r"},"tokens":)" + tokens + "}", false},
        {R"({"personal_access_token":null,"bedrock_api_key":null,"tokens":)" + tokens + "}", true},
        {R"({"auth_mode":"chatgpt","personal_access_token":"t","tokens":)" + tokens + "}", true},
    };
    for (const auto& [content, active] : cases) {
        put_file(auth_file, content);
        EXPECT_EQ(must(list_codex_accounts()).at(0).active, active) << content;
        EXPECT_EQ(codex_uses_official_login(), active) << content;
        EXPECT_EQ(must(import_codex_account()).active, active) << content;
    }
}

TEST_F(AccountStore, ADeletedAccountsTokensLeaveTheCopyOfAuthJson) {
    const auto copy = backup_path_for(auth_file);
    const auto older_a = to_json(login_issued_at("a", 1).tokens).compact();
    const auto b = to_json(login_of("b").tokens).compact();
    const std::pair<std::string, std::string> cases[] = {
        {to_json(login_of("a")).compact(), "(missing)"},
        {R"({"auth_mode":"chatgpt","last_refresh":"then","tokens":)" + older_a + "}", "(missing)"},
        {R"({"OPENAI_API_KEY":"sk-x","tokens":)" + older_a + "}", "{\n  \"OPENAI_API_KEY\": \"sk-x\"\n}\n"},
        {R"({"tokens":)" + b + "}", R"({"tokens":)" + b + "}"},
        {"damaged", "damaged"},
    };
    for (const auto& [content, left] : cases) {
        must(store_codex_account(login_of("a")));
        put_file(copy, content);
        must(delete_codex_account("a"));
        EXPECT_EQ(content_of(copy), left) << content;
    }

    // Another person of the workspace, signed in to Codex now and in the copy, keeps both.
    must(store_codex_account(login_in_team("ann")));
    sign_codex_in(login_in_team("bob"));
    put_file(copy, to_json(login_in_team("bob")).compact());
    EXPECT_FALSE(must(delete_codex_account("team")).was_active);
    EXPECT_EQ(must(parse_json<CodexAuthFile>(content_of(copy))).tokens, login_in_team("bob").tokens);

    // Where Codex's folder is unknown, so is the copy: nothing is deleted.
    must(store_codex_account(login_of("a")));
    set_variable("CODEX_HOME", "codex");
    EXPECT_THAT(error_of(delete_codex_account("a")), StartsWith("环境变量 CODEX_HOME（codex）不是完整路径"));
    EXPECT_EQ(stored("a").tokens, login_of("a").tokens);
}

TEST_F(AccountStore, ImportsListsAndDeletes) {
    EXPECT_EQ(must(commands.call("list_codex_accounts")), "[]"_json);
    for (const auto* id : {"c", "b", "B", "a"})
        must(store_codex_account(login_of(id)));

    auto renewed = login_of("c");
    renewed.tokens.refresh_token = "renewed";
    sign_codex_in(renewed);
    const auto imported = must(commands.call("import_codex_account"));
    const auto updated = stored("c").updated_at_unix;
    EXPECT_EQ(imported.compact(),
              fmt::format(
                  R"({{"account":{{"accountId":"c","email":"c@mail.example",)"
                  R"("updatedAtUnix":{},"active":true,"signedOut":false}},"added":false,"active":true,"notice":null}})",
                  updated));
    EXPECT_EQ(must(load_codex_account_store(store_file)).accounts.at(0).tokens, renewed.tokens);
    EXPECT_THAT(listed_ids(), ElementsAre("c", "a", "b", "B"));

    const auto remove = [&](std::string_view id) {
        return commands.call("delete_codex_account", account_argument(id));
    };
    const auto copy = content_of(backup_path_for(store_file));
    EXPECT_EQ(error_of(remove(" ")), "没有指定要删除的账号。");
    EXPECT_EQ(must(remove("C")), R"({"removed":false,"wasActive":false})"_json);
    EXPECT_EQ(content_of(backup_path_for(store_file)), copy);
    EXPECT_EQ(must(remove(" c ")), R"({"removed":true,"wasActive":true})"_json);
    EXPECT_EQ(must(remove("b")), R"({"removed":true,"wasActive":false})"_json);
    EXPECT_THAT(listed_ids(), ElementsAre("a", "B"));
    EXPECT_EQ(read_current_codex_identity(), "c");

    put_file(store_file, "damaged");
    EXPECT_THAT(error_of(commands.call("list_codex_accounts")), HasSubstr("已换回较早的副本"));
    EXPECT_THAT(listed_ids(), ElementsAre("a", "B"));
}

TEST_F(AccountStore, ADamagedStoreIsRestoredOrKeptAside) {
    must(store_codex_account(login_of("a")));
    must(store_codex_account(login_of("b")));
    // Only the damaged file holds "b": the copy is from before it was added.
    const auto damaged = content_of(store_file).substr(0, 40);
    put_file(store_file, damaged);
    // A login that has finished goes into the older copy, and its answer says so.
    const auto restored = must(store_codex_account(login_of("c")));
    const auto first_kept = own_data / to_path(names_in(own_data).back());
    EXPECT_EQ(restored.notice,
              fmt::format("账号库曾经损坏，已换回较早的副本并把这个账号加了进去，此前最近导入或刷新的登录可能不在其中；"
                          "损坏的文件保留在 {}。",
                          first_kept));
    EXPECT_EQ(content_of(first_kept), damaged);
    EXPECT_THAT(listed_ids(), ElementsAre("a", "c"));
    EXPECT_EQ(must(store_codex_account(login_of("c"))).notice, std::nullopt);

    put_file(store_file, "damaged");
    put_file(backup_path_for(store_file), "");
    const auto quarantined = error_of(store_codex_account(login_of("c")));
    const auto kept = own_data / to_path(names_in(own_data).back());
    EXPECT_EQ(quarantined, fmt::format("账号库已损坏，原文件保留在 {}，请重新导入一次账号。", kept));
    EXPECT_EQ(content_of(kept), "damaged");
    EXPECT_THAT(listed_ids(), IsEmpty());
}

TEST_F(AccountStore, AStoreOfANewerVersionIsLeftAloneWhateverItsShape) {
    put_file(backup_path_for(store_file), R"({"schema":1,"accounts":[]})");
    for (const auto* content : {R"({"schema":2,"accounts":[]})", R"({"schema":2,"accounts":{"a":{}}})"}) {
        put_file(store_file, content);
        EXPECT_EQ(error_of(store_codex_account(login_of("a"))),
                  "账号库版本是 2，当前客户端只认识 1，请更新客户端后再试。");
        EXPECT_EQ(content_of(store_file), content);
    }
}

TEST_F(AccountStore, ADeleteWaitsForWhoeverIsChangingTheStore) {
    must(store_codex_account(login_of("a")));
    expect_to_wait_for_the_lock([] { return delete_codex_account("a").value_or(CodexAccountDeleteResult{}).removed; });
    EXPECT_THAT(listed_ids(), ElementsAre("meanwhile"));
}

TEST_F(AccountStore, OverlappingChangesAllLand) {
    std::vector<std::jthread> threads;
    for (int i = 0; i < 12; ++i)
        threads.emplace_back([i] { EXPECT_TRUE(store_codex_account(login_of(std::to_string(i)))); });
    threads.clear();
    EXPECT_EQ(listed_ids().size(), 12U);
}

} // namespace
} // namespace helmwise::test
