#include "base/text.h"
#include "base/time.h"
#include "kit/profile.h"
#include "platform/process.h"
#include "storage/atomic_file.h"
#include "storage/client_log.h"
#include "storage/json_store.h"
#include "storage/user_folders.h"

#ifdef _WIN32
#include "platform/windows/win32.h"
#else
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <limits>
#include <thread>
#include <tuple>

namespace helmwise::test {
namespace {

using enum StoreOutcome::State;

struct Note {
    std::string text;

    void describe(Fields& fields) { fields.required("text", text); }
};

struct Storage : Profile {
    const Path store = own_data / "note.json";
    const Path copy = own_data / "note.json.bak";
    const Path log = own_data / "logs" / "client.log";
};

TEST_F(Storage, FindsTheUsersFolders) {
    set_variable("HOME", "elsewhere");
    set_variable("LOCALAPPDATA", std::nullopt);
    EXPECT_EQ(must(codex_config_path()), home / ".codex" / "config.toml");
    EXPECT_EQ(must(local_app_data_dir()), home / "AppData/Local");
    set_variable("USERPROFILE", "");
    EXPECT_EQ(must(codex_env_path()), Path(".codex") / ".env");
    set_variable("USERPROFILE", std::nullopt);
    EXPECT_EQ(must(user_home_dir()), "elsewhere");
    set_variable("HOME", std::nullopt);
    EXPECT_EQ(error_of(codex_auth_path()), "没有找到当前用户目录。");
    EXPECT_EQ(error_of(local_app_data_dir()), "没有找到当前用户的 LocalAppData 目录。");
}

TEST_F(Storage, CodexsFolderIsWhereCodexLooksForIt) {
    const auto elsewhere = root / "codex home";
    const auto relative = [](std::string_view variable) {
        return fmt::format(
            "环境变量 CODEX_HOME（{}）不是完整路径，Codex 会按它各自启动时的当前目录去找，没法确定它用的是哪个文件夹。请把它改成完整路径再试。",
            variable);
    };
    // Codex reads an empty variable as none, and takes any other as it stands, relative to its working folder.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, to_text(home / ".codex" / "config.toml")},
        {"", to_text(home / ".codex" / "config.toml")},
        {to_text(elsewhere), to_text(elsewhere / "config.toml")},
        {"codex", relative("codex")},
        {"~/.codex", relative("~/.codex")},
    };
    for (const auto& [variable, expected] : cases) {
        set_variable("CODEX_HOME", variable);
        const auto config = codex_config_path();
        EXPECT_EQ(config ? to_text(*config) : error_of(config), expected);
        EXPECT_EQ(codex_auth_path().has_value(), config.has_value());
        EXPECT_EQ(codex_env_path().value_or(""), config ? config->parent_path() / ".env" : "");
    }
}

TEST_F(Storage, ALinkedFileIsWrittenWhereItLies) {
    if (on_windows)
        GTEST_SKIP() << "Wine cannot make links";
    put_file(home / "dotfiles" / "config", "old");
    std::filesystem::create_symlink("dotfiles/config", home / "config");
    must(write_file_atomic(home / "config", "new"));
    EXPECT_EQ(content_of(home / "dotfiles" / "config"), "new");
    EXPECT_EQ(must(platform::link_info(home / "config")).type, platform::FileType::link);
}

TEST_F(Storage, ASaveKeepsThePreviousContentPrivately) {
    must(save_json_store(store, Note{"一"}));
    EXPECT_THAT(names_in(own_data), ElementsAre("note.json"));
    must(save_json_store(store, Note{"二"}));
    EXPECT_THAT(names_in(own_data), ElementsAre("note.json", "note.json.bak"));
    EXPECT_EQ(content_of(copy), "{\n  \"text\": \"一\"\n}");

    using std::filesystem::perms;
    for (const auto& file : {store, copy})
        EXPECT_TRUE(on_windows ||
                    std::filesystem::status(file).permissions() == (perms::owner_read | perms::owner_write));

    put_file(store, "");
    must(save_json_store(store, Note{"三"}));
    EXPECT_THAT(content_of(copy), HasSubstr("一"));
    must(remove_json_store(store));
    EXPECT_THAT(names_in(own_data), IsEmpty());
}

TEST_F(Storage, AFailedWriteLeavesNoTrace) {
    EXPECT_EQ(error_of(write_file_atomic("bare.json", "x")), "落盘路径没有父目录");
    put_file(store / "inner", "old");
    EXPECT_FALSE(write_file_atomic(store, "new"));
    EXPECT_THAT(names_in(own_data), ElementsAre("note.json"));
    EXPECT_FALSE(load_json_store<Note>(store));
    EXPECT_EQ(content_of(store / "inner"), "old");
}

#ifdef _WIN32
TEST_F(Storage, AFileThatAnotherProgramHoldsStaysWhole) {
    put_file(store, "old");
    const auto held = must(
        platform::owned(CreateFileW(store.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)));
    EXPECT_THAT(error_of(write_file_atomic(store, "new")), HasSubstr("(os error "));
    EXPECT_EQ(content_of(store), "old");
    EXPECT_THAT(names_in(own_data), testing::Each(Not(HasSubstr(".zarv-tmp-"))));
}
#endif

TEST_F(Storage, OnlyDraftsThatNoWriteHoldsAreRemoved) {
    const auto mine = platform::current_process_id();
    const auto others = platform::running_processes();
    const auto other = std::ranges::find_if(others, [&](const auto& each) { return each.id != mine; });
    ASSERT_NE(other, others.end());
    const ProcessId dead = 999'999'999; // Neither below the limit of Linux nor a multiple of four, as on Windows.

    // Whether each stays in a folder that earlier builds wrote no drafts in, and in that of the user's variables.
    const std::tuple<std::string, bool, bool> files[] = {
        {fmt::format("models.json.zarv-tmp-1-{}", dead), false, false},
        {fmt::format("config.toml.zarv-backup-1-{0}.zarv-tmp-2-{0}", dead), false, false},
        {fmt::format("models.json.zarv-tmp-1-{}", mine), true, true},
        {fmt::format("models.json.zarv-tmp-2-{}", other->id), true, true},
        {fmt::format("models.json.zarv-broken-1-{}", dead), true, true},
        {fmt::format("models.json.zarv-kept-1-{}", dead), true, true},
        // Of earlier builds, which named the process in no draft.
        {".helmwise-1", true, false},
        {fmt::format(".helmwise-{}", unix_nanoseconds() - 60'000'000'000), true, true},
        {fmt::format(".helmwise-{}", std::numeric_limits<std::uint64_t>::max()), true, true},
        {".helmwise-1a", true, true},
        {fmt::format("models.json.zarv-tmp-{}", dead), true, true},
        {fmt::format("models.json.zarv-tmp-a-{}", dead), true, true},
        {"models.json", true, true},
    };
    const std::vector<Path> folders{home / "a", home / "b"};
    for (const auto& folder : folders)
        for (const auto& [name, stays, stays_in_environment] : files)
            put_file(folder / name, "sk-secret");
    put_file(home / "c" / fmt::format("models.json.zarv-tmp-1-{}", dead), "not looked at");
    must(platform::create_folders(home / "a" / fmt::format("mine.zarv-tmp-1-{}", dead)));

    remove_abandoned_drafts(folders, home / "b");
    for (const auto& [name, stays, stays_in_environment] : files) {
        EXPECT_EQ(platform::is_file(home / "a" / name), stays) << name;
        EXPECT_EQ(platform::is_file(home / "b" / name), stays_in_environment) << name;
    }
    EXPECT_TRUE(platform::path_exists(home / "c" / fmt::format("models.json.zarv-tmp-1-{}", dead)));
    EXPECT_TRUE(platform::is_folder(home / "a" / fmt::format("mine.zarv-tmp-1-{}", dead)));
}

/// A write through a link drafts beside the file that it leads to, in a folder of the user's.
TEST_F(Storage, DraftsAreRemovedWhereAWriteThroughALinkLeftThem) {
    if (on_windows)
        GTEST_SKIP() << "Wine cannot make links";
    const auto mine = platform::current_process_id();
    const ProcessId dead = 999'999'999;
    const auto dotfiles = home / "dotfiles";
    put_file(dotfiles / "models.json", "{}");
    must(platform::create_folders(home / "a"));
    std::filesystem::create_symlink("../dotfiles/models.json", home / "a" / "models.json");

    // Whether each stays.
    const std::pair<std::string, bool> files[] = {
        {fmt::format("models.json.zarv-tmp-1-{}", dead), false},
        {fmt::format("models.json.zarv-tmp-1-{}", mine), true},
        {fmt::format("models.json.zarv-kept-1-{}", dead), true},
        {fmt::format("notes.json.zarv-tmp-1-{}", dead), true},
        {fmt::format("models.json.bak.zarv-tmp-1-{}", dead), true},
        {fmt::format("models.json.zarv-tmp-1-{}.txt", dead), true},
    };
    for (const auto& [name, stays] : files)
        put_file(dotfiles / name, "sk-secret");
    remove_abandoned_drafts(std::vector{home / "a"});
    for (const auto& [name, stays] : files)
        EXPECT_EQ(platform::is_file(dotfiles / name), stays) << name;
    EXPECT_EQ(content_of(home / "a" / "models.json"), "{}");
}

#ifndef _WIN32
/// Another user's process, which this one may not look into, as a sandbox may keep it from doing.
TEST_F(Storage, TheDraftOfAProcessThatRunsUnseenStays) {
    if (geteuid() != 0)
        GTEST_SKIP() << "Only the superuser starts a process as another user";
    auto stranger = must(platform::Child::start(
        {"/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "sleep", "30"}}));
    const auto draft = home / "a" / fmt::format("models.json.zarv-tmp-1-{}", stranger.id());
    put_file(draft, "sk-secret");
    // Until it runs as the other user.
    for (int tries = 0; tries < 500 && platform::process_image_path(stranger.id()) == Path("/usr/bin/setpriv"); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3};
    __user_cap_data_struct capabilities[2]{};
    ASSERT_EQ(syscall(SYS_capget, &header, capabilities), 0);
    auto without = std::to_array(capabilities);
    without[0].effective &= ~(1U << CAP_SYS_PTRACE);
    ASSERT_EQ(syscall(SYS_capset, &header, without.data()), 0);
    const bool unseen = !platform::process_image_path(stranger.id());
    remove_abandoned_drafts(std::vector{home / "a"});
    ASSERT_EQ(syscall(SYS_capset, &header, capabilities), 0);
    stranger.kill();

    ASSERT_TRUE(unseen);
    EXPECT_TRUE(platform::is_file(draft));
}
#endif

TEST_F(Storage, ADamagedStoreIsRestoredOrMovedAside) {
    const std::string good = "\xEF\xBB\xBF{\"text\":\"good\"}";
    put_file(copy, good);
    EXPECT_EQ(must(load_json_store<Note>(store)).state, missing);

    // What the damaged file holds may be newer than the copy, so it stays.
    put_file(store, "{}");
    const auto load = must(load_json_store<Note>(store));
    EXPECT_EQ(load.state, restored);
    EXPECT_EQ(load.record.value().text, "good");
    EXPECT_EQ(content_of(store), good);
    EXPECT_THAT(to_text(load.kept_at.value().filename()), StartsWith("note.json.zarv-broken-"));
    EXPECT_EQ(content_of(load.kept_at.value()), "{}");
    // Until a read for the user has said so, whichever reads come first.
    const auto again = must(load_json_store<Note>(store));
    EXPECT_FALSE(says_restore(store, again, Reader::background));
    EXPECT_EQ(again.kept_at, load.kept_at);
    EXPECT_TRUE(says_restore(store, must(load_json_store<Note>(store)), Reader::user));
    EXPECT_EQ(must(load_json_store<Note>(store)).state, loaded);
    must(platform::remove_file(load.kept_at.value()));

    put_file(store, "damaged");
    put_file(copy, "damaged too");
    const auto kept_at = must(load_json_store<Note>(store)).kept_at.value();
    EXPECT_THAT(to_text(kept_at.filename()), StartsWith("note.json.zarv-broken-"));
    EXPECT_EQ(content_of(kept_at), "damaged");
    EXPECT_EQ(content_of(copy), "damaged too");
    EXPECT_EQ(must(load_json_store<Note>(store)).state, missing);
}

TEST_F(Storage, ConcurrentSavesNeverInterleave) {
    std::vector<std::jthread> writers;
    for (const char letter : {'a', 'b', 'c', 'd'}) {
        writers.emplace_back([=, this] {
            for (int round = 0; round < 10; ++round) {
                EXPECT_TRUE(save_json_store(store, Note{std::string(10'000, letter)}));
                EXPECT_EQ(must(load_json_store<Note>(store)).state, loaded);
            }
        });
    }
}

TEST_F(Storage, AnotherProgramsFileKeepsItsMark) {
    must(write_json_value_keep_bom(store, R"({"b":1,"a":2})"_json));
    EXPECT_EQ(content_of(store), "{\n  \"a\": 2,\n  \"b\": 1\n}");
    put_file(store, utf8_bom);
    must(write_json_value_keep_bom(store, Json::Object{}));
    EXPECT_EQ(content_of(store), "\xEF\xBB\xBF{}");
    EXPECT_EQ(content_of(copy), "(missing)");
}

TEST_F(Storage, TheLogRotatesOnceItPassesTheLimit) {
    put_file(log, std::string(1024 * 1024, 'x'));
    append_client_log("last");
    {
        std::vector<std::jthread> appenders;
        for (int i = 0; i < 8; ++i)
            appenders.emplace_back([] { append_client_log("新"); });
    }
    EXPECT_THAT(content_of(Path(log) += ".1"), EndsWith("Z last\n"));
    EXPECT_THAT(names_in(log.parent_path()), ElementsAre("client.log", "client.log.1"));

    const auto before = content_of(log);
    EXPECT_THAT(before, EndsWith("Z 新\n"));
    set_variable("LOCALAPPDATA", std::nullopt);
    append_client_log("nowhere");
    EXPECT_EQ(content_of(log), before);
}

} // namespace
} // namespace helmwise::test
