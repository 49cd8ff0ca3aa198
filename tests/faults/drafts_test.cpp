#include "base/text.h"
#include "faults/injection.h"
#include "kit/profile.h"
#include "platform/files.h"
#include "platform/process.h"
#include "storage/atomic_file.h"

namespace helmwise::test {
namespace {

struct Drafts : Profile {
    const ProcessId mine = platform::current_process_id();
    const ProcessId dead = 999'999'999;
    const Path folder = home / ".codex";

    /// As the next start finds the names of this process once it has gone.
    void end_this_process() const {
        const auto ours = fmt::format("-{}", mine);
        for (const auto& name : names_in(folder))
            if (name.ends_with(ours))
                must(platform::rename_path(
                    folder / to_path(name),
                    folder / to_path(fmt::format("{}-{}", name.substr(0, name.size() - ours.size()), dead))));
    }

    std::vector<std::string> contents() const {
        std::vector<std::string> found;
        for (const auto& name : names_in(folder))
            found.push_back(content_of(folder / to_path(name)));
        return found;
    }
};

TEST_F(Drafts, TheOnlyCopyOfAWriteThatLostItsFileOutlivesTheNextStart) {
    // A full disk leaves room for no second copy, but a rename needs none. Each row has a name of its own, which no
    // row before holds pending.
    const std::pair<Fault, std::string_view> rows[] = {
        {Fault::target_pending, ".env"},
        {Fault::target_pending_on_full_disk, "auth.json"},
    };
    for (const auto& [fault, name] : rows) {
        SCOPED_TRACE(name);
        must(platform::remove_tree(folder));
        put_file(folder / to_path(name), "ZARV_API_KEY=sk-old");
        {
            const Injection injection(fault, 1);
            const auto error = error_of(write_file_atomic(folder / to_path(name), "ZARV_API_KEY=sk-new"));
            ASSERT_TRUE(injection.has_struck());
            // Else the user takes the failure for one that left the old file, and never looks for the copy.
            const auto kept = names_in(folder);
            ASSERT_EQ(kept.size(), 1U);
            EXPECT_THAT(error, HasSubstr(kept.at(0)));
        }
        end_this_process();
        remove_abandoned_drafts(std::vector{folder});
        EXPECT_THAT(contents(), ElementsAre("ZARV_API_KEY=sk-new"));
    }
}

/// On Linux one failure, in reading /proc, leaves the list empty. Windows lists them without a call that is struck.
TEST_F(Drafts, StayWhenTheListOfProcessesLacksThisOne) {
    const auto live = folder / fmt::format("models.json.zarv-tmp-1-{}", mine);
    const auto abandoned = folder / fmt::format("models.json.zarv-tmp-1-{}", dead);
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(fmt::format("at operation {}", nth));
        must(platform::remove_tree(folder));
        put_file(live, "sk-secret");
        put_file(abandoned, "sk-secret");
        bool struck = false;
        {
            const Injection injection(Fault::failure, nth);
            remove_abandoned_drafts(std::vector{folder});
            struck = injection.has_struck();
        }
        EXPECT_TRUE(platform::is_file(live));
        if (!struck) {
            EXPECT_FALSE(platform::path_exists(abandoned));
            break;
        }
    }
}

} // namespace
} // namespace helmwise::test
