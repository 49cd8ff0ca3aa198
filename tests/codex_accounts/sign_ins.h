#pragma once

#include "base/encoding.h"
#include "codex_accounts/account_store.h"
#include "kit/profile.h"
#include "settings/settings.h"

#include <future>

namespace helmwise::test {

inline std::string id_token_with(const Json& claims) {
    return fmt::format("header.{}.signature", to_base64url(claims.compact()));
}

inline std::string id_token_of(std::string_view account_id) {
    return id_token_with(Json::Object{
        {"email", fmt::format("{}@mail.example", account_id)},
        {settings::auth_claims_namespace(), Json::Object{{"chatgpt_account_id", account_id}}},
    });
}

/// One person of a team: "<person>@team.example" with the user id "user-<person>", in the workspace "team".
inline CodexAuthFile login_in_team(const std::string& person) {
    const auto id_token = id_token_with(Json::Object{
        {"email", fmt::format("{}@team.example", person)},
        {settings::auth_claims_namespace(),
         Json::Object{{"chatgpt_account_id", "team"}, {"user_id", "user-" + person}}},
    });
    return {.auth_mode = "chatgpt", .tokens = {"access-" + person, "team", id_token, "refresh-" + person}};
}

/// Its tokens are "access-<id>" and "refresh-<id>".
inline CodexAuthFile login_of(const std::string& account_id) {
    return {.auth_mode = "chatgpt",
            .tokens = {"access-" + account_id, account_id, id_token_of(account_id), "refresh-" + account_id}};
}

inline CodexAuthFile login_issued_at(const std::string& account_id, int time) {
    auto login = login_of(account_id);
    auto claims = must(decode_id_token_claims(login.tokens.id_token));
    claims.set("iat", time);
    login.tokens.id_token = id_token_with(claims);
    return login;
}

inline Json account_argument(std::string_view account_id) {
    return Json::Object{{"accountId", account_id}};
}

struct SignIns : Profile {
    const Path auth_file = home / ".codex" / "auth.json";
    const Path config_file = home / ".codex" / "config.toml";
    const Path env_file = home / ".codex" / ".env";
    const Path store_file = own_data / "codex-accounts.json";

    void sign_codex_in(const CodexAuthFile& login) const { put_file(auth_file, to_json(login).compact()); }

    CodexAccount stored(std::string_view account_id) const {
        return must(find_codex_account(must(load_codex_account_store(store_file)), account_id));
    }

    /// Stores what an import would refuse.
    void tamper_with(std::string_view account_id, std::string CodexTokens::* token, std::string value) const {
        auto store = must(load_codex_account_store(store_file));
        auto account = stored(account_id);
        account.tokens.*token = std::move(value);
        upsert_codex_account(store.accounts, account);
        must(save_codex_account_store(store_file, store));
    }

    /// Runs a change while somebody else holds the store's lock and adds an account.
    void expect_to_wait_for_the_lock(const std::function<bool()>& change) const {
        std::future<bool> succeeded;
        {
            const auto lock = lock_codex_account_store();
            auto store = must(load_codex_account_store(store_file));
            succeeded = std::async(std::launch::async, change);
            EXPECT_EQ(succeeded.wait_for(1s), std::future_status::timeout);
            store.accounts.push_back(must(codex_account_from_auth_file(login_of("meanwhile"))));
            must(save_codex_account_store(store_file, store));
        }
        EXPECT_TRUE(succeeded.get());
        EXPECT_THAT(listed_ids(), testing::Contains("meanwhile"));
    }

    static std::vector<std::string> listed_ids() {
        std::vector<std::string> ids;
        for (const auto& row : must(list_codex_accounts()))
            ids.push_back(row.account_id);
        return ids;
    }
};

} // namespace helmwise::test
