#include "base/text.h"
#include "base/toml.h"
#include "client_config/codex_config_text.h"
#include "kit/expect.h"

namespace helmwise::test {
namespace {

const std::string end_marker = "# <<< ZARV ROUTE MANAGED END <<<\n";

std::string connected(std::string_view config, std::string_view model = "ours") {
    return must(with_codex_gateway(config, "https://gw.example/v1", model));
}

/// All that is not about the choice of model and provider.
Json users_settings_in(std::string_view config) {
    auto settings = must(parse_toml(config));
    settings.erase("model");
    settings.erase("model_provider");
    if (auto* providers = settings.find("model_providers")) {
        providers->erase("zarv_route");
        if (providers->object()->empty())
            settings.erase("model_providers");
    }
    if (settings["shell_environment_policy"] == R"({"exclude":["ZARV_API_KEY"]})"_json)
        settings.erase("shell_environment_policy");
    return settings;
}

TEST(CodexConfigText, ConnectsAnyFileAndGivesItsBytesBack) {
    const std::string_view configs[] = {
        "",
        "\xEF\xBB\xBF",
        "# only a comment",
        "approval_policy = \"never\"",
        "\xEF\xBB\xBF# mine\r\nmodel = \"theirs\" # why\r\n\r\n  'model_provider' = \"other\"\r\nx = 1\n",
        "\"mod\\u0065l\" = \"\"\"\nmulti\n\nline\"\"\"\"\nmodel_reasoning_effort = \"high\"\nmodel_provider = 'o'",
        "notes = '''\nmodel = \"in a string\"\n[table]\n# >>> ZARV ROUTE MANAGED START >>>\n'''\n",
        "list = [\n  [1], # ] \"\n  [\"model = 1\"],\n]\nenv = {\n  model = \"inline\",\n}\n[profiles.p]\nmodel = \"p\"\n",
        "model_providers.other.name = \"dotted\"\n",
        "[model_providers.other]\nname = \"header\"\n",
        "x = 1\r\n[model_providers]\r\nother = { name = \"bare\" }",
        "model_provider = \"zarv_route\"\n[model_providers.zarv_route]\nname = \"by hand\"\nrequires_openai_auth = true\n"
        "[model_providers.zarv_route.http_headers]\nx = \"y\"\n[[after]]\nz = 1\n",
        "[model_providers]\nzarv_route = { name = \"by hand\" }\nother.name = \"o\"\n",
    };
    const auto provider =
        R"({"base_url":"https://gw.example/v1","env_key":"ZARV_API_KEY","name":"ZARV Route","wire_api":"responses"})"_json;

    for (const auto config : configs) {
        SCOPED_TRACE(config);
        const auto applied = connected(config);
        const auto settings = must(parse_toml(applied));
        EXPECT_EQ(settings["model"], "ours");
        EXPECT_EQ(settings["model_provider"], "zarv_route");
        EXPECT_EQ(settings["model_providers"]["zarv_route"], provider);
        EXPECT_EQ(settings["shell_environment_policy"]["exclude"], R"(["ZARV_API_KEY"])"_json);
        EXPECT_EQ(line_that_codex_refuses(applied), std::nullopt);
        EXPECT_EQ(users_settings_in(applied), users_settings_in(config));

        EXPECT_EQ(connected(connected(config, "first")), applied);
        EXPECT_EQ(must(without_codex_gateway(applied)), config);
    }
}

/// Codex hands the commands that it runs all of its environment, the gateway key too, unless the file says otherwise.
TEST(CodexConfigText, KeepsTheKeyFromCommandsWhereTheUsersSettingsLeaveRoom) {
    const std::string ours = "shell_environment_policy.exclude = [\"ZARV_API_KEY\"]\n";
    const auto exclusion = [](std::string_view config) {
        return must(parse_toml(config))["shell_environment_policy"]["exclude"].compact();
    };
    // A second definition of the user's table makes Codex refuse the file, and a list of ours would replace theirs.
    const std::string_view no_room[] = {
        "[shell_environment_policy]\ninherit = \"core\"\n",
        "shell_environment_policy = { inherit = \"all\" }\n",
        "shell_environment_policy.exclude = [\"AWS_*\"]\n",
        "shell_environment_policy.exclude = [\"ZARV_API_KEY\"]\n",
        "x = 1\r\nshell_environment_policy.filters.\"*\" = \"exclude\"\r\n",
        "[model_providers]\nother.name = \"o\"\n[shell_environment_policy.set]\nPATH = \"/bin\"\n",
    };
    for (const auto config : no_room) {
        SCOPED_TRACE(config);
        const auto applied = connected(config);
        EXPECT_EQ(exclusion(applied), exclusion(config));
        EXPECT_EQ(line_that_codex_refuses(applied), std::nullopt);
        EXPECT_EQ(connected(applied), applied);
        EXPECT_EQ(must(without_codex_gateway(applied)), config);
    }
    // Beside other settings written as dotted keys, as Codex writes them into our block, ours goes in too.
    const std::string inherit = "shell_environment_policy.inherit = \"core\"\n";
    const auto beside = connected("# mine\n" + inherit + "[x]\n");
    EXPECT_EQ(exclusion(beside), R"(["ZARV_API_KEY"])");
    EXPECT_EQ(must(without_codex_gateway(beside)), "# mine\n" + inherit + "[x]\n");
    const auto added_by_codex = replace_all(connected("[x]\n"), ours, ours + inherit);
    EXPECT_EQ(must(without_codex_gateway(added_by_codex)), inherit + "[x]\n");
    EXPECT_EQ(exclusion(connected(added_by_codex)), R"(["ZARV_API_KEY"])");
    // A list that Codex has written in place of ours is the user's.
    const std::string theirs = "shell_environment_policy.exclude = [\"ZARV_API_KEY\", \"FOO\"]\n";
    const auto changed_by_codex = replace_all(connected("[x]\n"), ours, theirs);
    EXPECT_EQ(must(without_codex_gateway(changed_by_codex)), theirs + "[x]\n");
    EXPECT_EQ(must(without_codex_gateway(connected(changed_by_codex))), theirs + "[x]\n");
    // Codex writes a whole policy as a table of its own, in place of ours.
    const auto replaced_by_codex =
        replace_all(connected("x = 1\n"), ours, "") + "\n[shell_environment_policy]\nexclude = [\"ZARV_API_KEY\"]\n";
    EXPECT_EQ(must(without_codex_gateway(connected(replaced_by_codex))),
              must(without_codex_gateway(replaced_by_codex)));
    EXPECT_THAT(must(without_codex_gateway(replaced_by_codex)), HasSubstr("[shell_environment_policy]\nexclude"));
    // A table of the policy that the user adds while connected defines it a second time, and Codex refuses the file:
    // without our list it reads, so that a disconnect or a new connection mends it.
    const std::string added_table = "[shell_environment_policy]\ninherit = \"all\"\n";
    const auto clashing = connected("x = 1\n") + added_table;
    EXPECT_FALSE(parse_toml(clashing));
    EXPECT_EQ(must(without_codex_gateway(clashing)), "x = 1\n" + added_table);
    EXPECT_EQ(exclusion(connected(clashing)), "null");
    EXPECT_EQ(must(without_codex_gateway(connected(clashing))), "x = 1\n" + added_table);
    // Where a file above or below this one has a list of its own, which ours would replace.
    EXPECT_FALSE(must(parse_toml(must(with_codex_gateway("", "u", "m", {}, false)))).find("shell_environment_policy"));
}

TEST(CodexConfigText, AModelNameCannotBreakOutOfItsValue) {
    const std::string model = "a\\\" \nmodel_provider = \"x\x7F";
    EXPECT_EQ(must(parse_toml(connected("", model)))["model"], model);
}

TEST(CodexConfigText, WhatCodexWroteBetweenTheMarkersSurvivesClearing) {
    auto config = connected("model = \"theirs\"\n");
    config = replace_all(config, "model = \"ours\"", "model = \"picked in Codex\"");
    config =
        replace_all(config, end_marker,
                    "added = 1\n[mcp_servers.x]\ncommand = \"x\"\n[profiles.fast]\nmodel = \"mini\"\n" + end_marker);
    EXPECT_EQ(must(without_codex_gateway(config)),
              "added = 1\nmodel = \"theirs\"\n[mcp_servers.x]\ncommand = \"x\"\n[profiles.fast]\nmodel = \"mini\"\n");
}

TEST(CodexConfigText, TheUsersHeadingStaysOnTopOfATableThatCodexAdds) {
    // Codex puts a new table after the last key, which is ours, and so in front of all that follows it.
    const std::string table = "\n[projects.\"/code/x\"]\ntrust_level = \"trusted\"\n";
    const auto config = replace_all(connected("# mine\n# more\n\nmodel = \"o3\"\n"), end_marker, table + end_marker);
    const auto cleared = must(without_codex_gateway(config));
    EXPECT_EQ(cleared, "\n# mine\n# more\n\nmodel = \"o3\"" + table);
    EXPECT_EQ(must(without_codex_gateway(connected(config))), cleared);
}

TEST(CodexConfigText, WhatIsSetAsideSurvivesTheRemovalOfTheTableBelowIt) {
    const std::string server = "[mcp_servers.a]\n";
    const std::string configs[] = {
        "model = \"mine\"\n",
        "model_provider = \"p\"\nx = 1\nmodel = \"\"\"\nmine\"\"\"\n",
        "x = 1\n[model_providers.zarv_route]\nname = \"by hand\"\n[model_providers.zarv_route.http_headers]\nx = \"y\"\n",
        "[model_providers]\nzarv_route.name = \"by hand\"\n[other]\nx = 1\n",
        "[model_providers]\nother.name = \"o\"\nzarv_route = { name = \"by hand\" }\n",
    };
    for (const auto& config : configs) {
        // Codex takes the comments above a table for a part of it.
        auto edited = connected(config + server);
        const auto end = edited.find(server) + server.size();
        auto start = edited.find(server);
        while (edited[edited.rfind('\n', start - 2) + 1] == '#')
            start = edited.rfind('\n', start - 2) + 1;
        edited.erase(start, end - start);

        for (const auto& text : {edited, connected(edited)})
            EXPECT_EQ(must(parse_toml(must(without_codex_gateway(text)))), must(parse_toml(config))) << text;
    }
}

TEST(CodexConfigText, AProviderChosenMeanwhileStays) {
    const auto config = replace_all(connected("model_provider = \"old\"\n"), "= \"zarv_route\"", "= \"new\"");
    const auto cleared = must(without_codex_gateway(config));
    EXPECT_EQ(cleared, "model = \"ours\"\nmodel_provider = \"new\"\n# model_provider = \"old\"\n");
    EXPECT_EQ(must(without_codex_gateway(connected(cleared))), cleared);
    EXPECT_THAT(must(without_codex_gateway(replace_all(config, "# zarv-saved: model_provider = \"old\"\n", ""))),
                HasSubstr("# model_provider = \"old\"\n"));

    // From here on the model is the user's, whatever becomes of that provider.
    const auto theirs = replace_all(cleared, "model_provider = \"new\"\n", "");
    EXPECT_EQ(must(without_codex_gateway(theirs)), theirs);
    EXPECT_EQ(must(without_codex_gateway(connected(theirs))), theirs);
}

TEST(CodexConfigText, AModelIsOursInOurBlockAndTheUsersOutsideIt) {
    const auto applied = connected("model = \"o3\"\n[features]\nx = true\n");
    const auto after_block = applied.find(end_marker) + end_marker.size();
    const auto block = applied.substr(0, after_block);
    const auto rest = applied.substr(after_block);
    const std::string start_marker = "# >>> ZARV ROUTE MANAGED START >>>\n";
    const std::string ours = "model = \"ours\"\n";
    const std::string theirs = "model = \"gpt-5.1\"\n# model = \"o3\"\n[features]\nx = true\n";
    const std::string given_back = "model = \"o3\"\n[features]\nx = true\n";
    const std::pair<std::string, std::string> cases[] = {
        {"model = \"gpt-5.1\"\n" + rest, theirs},
        {replace_all(block, ours, "") + "model = \"gpt-5.1\"\n" + rest, theirs},
        {"model = \"gpt-5.1\"\n" + replace_all(block, ours, "") + rest, theirs},
        {replace_all(applied, start_marker, "# >>> ZARV ROUTE MANAGED START >>> (do not edit)\n"), given_back},
        {replace_all(applied, start_marker, ""), given_back},
        // Codex removes the comment above a key with it, and puts a new key last in the block.
        {replace_all(replace_all(applied, start_marker + ours, ""), end_marker, "model = \"picked\"\n" + end_marker),
         given_back},
        {replace_all(applied, "model_provider = \"zarv_route\"\n", ""), given_back},
    };
    for (const auto& [config, cleared] : cases) {
        SCOPED_TRACE(config);
        EXPECT_EQ(must(without_codex_gateway(config)), cleared);
        EXPECT_EQ(must(without_codex_gateway(connected(config))), cleared);
    }
    EXPECT_THAT(connected(cases[0].first), HasSubstr("# zarv-saved: model = \"gpt-5.1\"\n"));
    EXPECT_EQ(must(without_codex_gateway("model_provider = \"zarv_route\"\n" + cases[0].first)), theirs);
    // Set by hand, without our marks.
    EXPECT_EQ(must(without_codex_gateway(
                  "model = \"mine\"\nmodel_provider = \"zarv_route\"\nmodel_providers.zarv_route.base_url = \"u\"\n")),
              "model = \"mine\"\n");
}

/// Our block as the user or a tool may have moved or marred it. Each is taken out, and connecting again puts it back
/// at the top, where Codex reads our model as its own and not as a setting of the table that it stood in.
TEST(CodexConfigText, OurBlockIsFoundWhereverItStandsAndThroughDamagedMarks) {
    const std::string users = "# mine\nmodel = \"o3\"\n[features]\nx = true\n[mcp_servers.docs]\ncommand = \"docs\"\n";
    const auto applied = connected(users);
    const auto after_block = applied.find(end_marker) + end_marker.size();
    const auto block = applied.substr(0, after_block);
    const auto rest = applied.substr(after_block);
    const std::string start_marker = "# >>> ZARV ROUTE MANAGED START >>>\n";
    const auto with_markers = [&](std::string_view start, std::string_view end, std::string_view text) {
        return replace_all(replace_all(replace_all(text, start_marker, "\x01"), end_marker, end), "\x01", start);
    };
    const auto under_features = [&](std::string_view moved) {
        return replace_all(rest, "[mcp_servers.docs]\n", fmt::format("{}[mcp_servers.docs]\n", moved));
    };
    const std::pair<std::string_view, std::string> cases[] = {
        {"moved under [mcp_servers.docs]", rest + block},
        {"moved under [features]", under_features(block)},
        {"moved under [features], its end lost", under_features(replace_all(block, end_marker, ""))},
        {"moved under [features], its start lost", under_features(replace_all(block, start_marker, ""))},
        {"moved under [features], both markers lost", under_features(with_markers("", "", block))},
        {"start and end swapped", with_markers(end_marker, start_marker, applied)},
        {"both markers lost", with_markers("", "", applied)},
        {"start and end swapped, under [features]", under_features(with_markers(end_marker, start_marker, block))},
        {"no space after #",
         with_markers("#>>> ZARV ROUTE MANAGED START >>>\n", "#<<< ZARV ROUTE MANAGED END <<<\n", applied)},
        {"indented markers",
         with_markers("  # >>> ZARV ROUTE MANAGED START >>>\n", "\t# <<< ZARV ROUTE MANAGED END <<<\n", applied)},
        {"markers in lower case",
         with_markers("# >>> zarv route managed start >>>\n", "# <<< zarv route managed end <<<\n", applied)},
        {"indented mark of what was set aside", replace_all(applied, "# zarv-saved: ", "    # zarv-saved: ")},
        {"mark of what was set aside without spaces", replace_all(applied, "# zarv-saved: ", "#zarv-saved:")},
    };
    for (const auto& [damage, config] : cases) {
        SCOPED_TRACE(fmt::format("{}:\n{}", damage, config));
        EXPECT_EQ(must(without_codex_gateway(config)), users);
        EXPECT_EQ(connected(config), applied);
    }
}

TEST(CodexConfigText, TellsTheTableWhereCodexWouldReadOurSettingsAsItsOwn) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {connected("[features]\nx = true\n"), std::nullopt},
        {"[profiles.p]\nmodel_provider = \"zarv_route\"\n", std::nullopt},
        {"[features]\nmodel_provider = \"zarv_route\"\n", "features"},
        {"[mcp_servers.docs]\nmodel_providers.zarv_route.base_url = \"u\"\n", "mcp_servers.docs"},
        {"[[hooks]]\n[[hooks]]\nmodel_providers.zarv_route.name = \"n\"\n", "hooks"},
    };
    for (const auto& [config, table] : cases)
        EXPECT_EQ(table_holding_our_gateway(must(parse_toml(config))), table) << config;
}

TEST(CodexConfigText, TellsTheLineForWhichCodexRefusesTheWholeFile) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"profile = \"fast\"", "第 1 行的 profile = \"fast\""},
        {"\xEF\xBB\xBF# mine\r\n\r\nprofile = 'fast' # mine too\r\n", "第 3 行的 profile = 'fast' # mine too"},
        {"a = \"\"\"\n\n\"\"\"\n\"profile\" = 1\n", "第 4 行的 \"profile\" = 1"},
        {connected("[profiles.fast]\nmodel = \"o3\"\n"), std::nullopt},
        {"[features]\nprofile = \"fast\"\n", std::nullopt},
        {"approval_policy = \"untrusted\"\n", "第 1 行的 approval_policy = \"untrusted\""},
        {"approval_policy = \"on-request\"\n[profiles.p]\napproval_policy = \"untrusted\"\n", std::nullopt},
        {"experimental_thread_store_endpoint = \"x\"\n", "第 1 行的 experimental_thread_store_endpoint = \"x\""},
        {"[model_providers.local]\nname = \"l\"\nwire_api = \"chat\"\n", "第 3 行的 wire_api = \"chat\""},
        {"model_providers.local = { wire_api = \"chat\" }\n",
         "第 1 行的 model_providers.local = { wire_api = \"chat\" }"},
        {"[model_providers.a]\nwire_api = \"responses\"\n[model_providers.b]\nwire_api = \"chat\"\n",
         "第 4 行的 wire_api = \"chat\""},
        {"model_providers = { a = {}, b = { wire_api = \"chat\" } }\n",
         "第 1 行的 model_providers = { a = {}, b = { wire_api = \"chat\" } }"},
        {"model_provider = \"ollama-chat\"\n", "第 1 行的 model_provider = \"ollama-chat\""},
        // Read only where Codex is asked for a local model.
        {"oss_provider = \"ollama-chat\"\n", std::nullopt},
        // Codex's own providers take their defaults, and Bedrock a few settings of its own, but nothing else.
        {"[model_providers.openai]\nwire_api = \"responses\"\nbase_url = \"https://relay.example/v1\"\n",
         "第 3 行的 base_url = \"https://relay.example/v1\""},
        {"model_providers.ollama.name = \"o\"\n", "第 1 行的 model_providers.ollama.name = \"o\""},
        // Of the local ones, not even an empty table or one that holds only defaults.
        {"a = 1\n[model_providers.ollama]\n", "第 2 行的 [model_providers.ollama]"},
        {"[model_providers.lmstudio]\nwire_api = \"responses\"\nrequires_openai_auth = false\n",
         "第 1 行的 [model_providers.lmstudio]"},
        {"[model_providers]\nopenai = {}\nollama = {}\n", "第 3 行的 ollama = {}"},
        {"[model_providers.ollama.x]\n", "第 1 行的 [model_providers.ollama.x]"},
        {"[model_providers.openai]\n[model_providers.amazon-bedrock]\nrequires_openai_auth = false\n", std::nullopt},
        {"model_providers = { lmstudio = { http_headers = { a = \"b\" } } }\n",
         "第 1 行的 model_providers = { lmstudio = { http_headers = { a = \"b\" } } }"},
        {"[model_providers.amazon-bedrock]\nbase_url = \"u\"\naws.region = \"r\"\nname = \"b\"\n",
         "第 4 行的 name = \"b\""},
        {"[model_providers.openai]\nwire_api = \"responses\"\nrequires_openai_auth = false\n"
         "[model_providers.amazon-bedrock]\nbase_url = \"u\"\naws = { region = \"r\" }\nhttp_headers = {}\n"
         "[model_providers.openai-custom]\nbase_url = \"u\"\n",
         std::nullopt},
    };
    const auto line_named = [](const std::string& refusal) {
        return refusal.substr(0, refusal.find(" 已不受 Codex 支持，Codex 会因此拒绝读取整个文件。"));
    };
    for (const auto& [config, line] : cases)
        EXPECT_EQ(line_that_codex_refuses(config).transform(line_named), line) << config;
}

TEST(CodexConfigText, RefusesWhatItCannotEditSafely) {
    EXPECT_THAT(error_of(with_codex_gateway("model_providers = { a = {} }", "u", "m")), HasSubstr("内联表"));
    EXPECT_EQ(error_of(without_codex_gateway("a = 1\ntoken = sk-secret")), "TOML 格式有误（第 2 行第 9 列）");
    // What was set aside would come back as a value where the user has since put a table.
    EXPECT_THAT(
        error_of(without_codex_gateway("model_provider = \"other\"\n# zarv-saved: model = \"x\"\nmodel.a = 1\n")),
        StartsWith("修改后的内容将无法读取："));
}

} // namespace
} // namespace helmwise::test
