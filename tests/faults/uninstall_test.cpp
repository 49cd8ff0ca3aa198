#include "client_runtime/uninstall.h"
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

} // namespace
} // namespace helmwise::test
