#include "client_runtime/uninstall.h"
#include "codex_install/managed_folder.h"
#include "faults/injection.h"
#include "faults/scenarios.h"
#include "kit/stand_in.h"

namespace helmwise::test {
namespace {

struct BrokenCodex : Profile {
    const StandIn powershell{tools / "powershell.exe"};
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
