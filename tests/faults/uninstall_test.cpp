#include "base/text.h"
#include "client_runtime/uninstall.h"
#include "codex_install/managed_folder.h"
#include "faults/injection.h"
#include "faults/scenarios.h"
#include "kit/stand_in.h"

namespace helmwise::test {
namespace {

struct BrokenCodex : Profile {
    StandIn powershell{tools / "powershell.exe"};
    const Scenario& install = *std::ranges::find(scenarios(), "InstallCodex", &Scenario::name);
    const Path managed = local_app_data / "Programs" / "Codex";

    BrokenCodex() { install.prepare(); }

    /// Says whether the fault struck.
    static bool uninstall_with(Fault fault, int nth) {
        const Injection injection(fault, nth);
        std::ignore = remove_client_installation(ClientKind::codex);
        return injection.has_struck();
    }
};

TEST_F(BrokenCodex, IsInstalledAnewWhenItsLauncherHasBeenTaken) {
    must(platform::remove_file(managed / "Codex.exe"));
    must(install.run());
    EXPECT_EQ(content_of(managed / "Codex.exe"), "starts");
}

TEST_F(BrokenCodex, IsNeverWhatAFailedUninstallLeaves) {
    const auto whole = names_in(managed);
    for (int nth = 1; uninstall_with(Fault::failure, nth); ++nth) {
        SCOPED_TRACE(fmt::format("at operation {}", nth));
        EXPECT_THAT(names_in(managed), testing::AnyOf(IsEmpty(), whole));
        ASSERT_EQ(error_of(install.run()), "(no error)");
    }
    must(install.run());
    EXPECT_TRUE(uninstall_with(Fault::scanner, 2));
    EXPECT_THAT(names_in(managed.parent_path()), IsEmpty());
}

/// Whichever step fails, the answer names what the steps before it removed, and what is still there.
TEST_F(BrokenCodex, AnUninstallCutShortSaysWhatItRemovedAndWhatNot) {
    powershell.when("Remove-AppxPackage", {step::prints("removed|OpenAI.Codex|1.0\r\ndone")})
        .when("Get-AppxPackage -Name", {step::prints("1.0")});
    StandIn(tools / "cmd.exe").always({step::exits(0)});
    const auto localized = local_app_data / "ZARV" / "ZaderArIR";
    const auto npm_package = app_data / "npm/node_modules/@anthropic-ai/claude-code";
    const auto claude_code = home / ".local" / "bin" / "claude.exe";
    const struct {
        ClientKind kind;
        std::function<void()> put;
        std::vector<std::pair<Path, std::string>> parts;
    } clients[] = {
        {ClientKind::codex,
         [&] {
             if (!platform::is_file(managed / "Codex.exe"))
                 must(install.run());
             put_file(localized / "app" / "ChatGPT.exe", "");
         },
         {{managed, fmt::format("便携版目录 {}", managed)}, {localized, fmt::format("汉化副本 {}", localized)}}},
        {ClientKind::claude_code,
         [&] {
             put_file(npm_package / "package.json", "{}");
             put_file(claude_code, "program");
         },
         {{claude_code, to_text(claude_code)}}},
    };
    for (const auto& [kind, put, parts] : clients) {
        bool cut_short_midway = false;
        for (int nth = 1;; ++nth) {
            put();
            const Injection injection(Fault::failure, nth);
            const auto result = remove_client_installation(kind);
            if (!injection.has_struck())
                break;
            if (result)
                continue;
            SCOPED_TRACE(fmt::format("{} at operation {}: {}", id_of(kind), nth, result.error()));
            const std::string_view error = result.error();
            const auto [removed, present] = split_once(error, "；尚未卸载：").value_or(std::pair(error, ""));
            const bool midway = removed.contains("；已卸载：");
            cut_short_midway |= midway;
            for (const auto& [path, text] : parts) {
                if (!platform::path_exists(path)) {
                    EXPECT_THAT(removed, HasSubstr(text));
                } else if (midway) {
                    EXPECT_THAT(present, HasSubstr(text));
                }
            }
        }
        EXPECT_TRUE(cut_short_midway) << id_of(kind);
    }
}

/// An update died before it proved its copy. Each rename is refused for a while, as just after a copy's programs have
/// ended: a recovery that has stopped them waits for that, a mere look does not.
TEST_F(BrokenCodex, LeftUnprovenGivesWayOnceStoppedThoughItsFolderIsHeldAMoment) {
    const auto installed = names_in(managed.parent_path());
    must(platform::rename_path(managed, managed.parent_path() / ".Codex-backup-1-1"));
    put_file(managed / "Codex.exe", "unproven");
    put_file(managed / ".Codex-unproven-1-1", "");

    const Injection scanner(Fault::scanner, 2);
    recover_interrupted_activation();
    EXPECT_EQ(content_of(managed / "Codex.exe"), "unproven");
    recover_interrupted_activation(RunningCodex::stop);
    EXPECT_EQ(content_of(managed / "Codex.exe"), "starts");
    EXPECT_EQ(names_in(managed.parent_path()), installed);
}

} // namespace
} // namespace helmwise::test
