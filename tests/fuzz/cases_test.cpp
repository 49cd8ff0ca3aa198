#include "fuzz/targets.h"
#include "kit/profile.h"

namespace helmwise::test {
namespace {

using Fuzzing = Profile;

TEST_F(Fuzzing, TheSeedsAndEveryInputThatOnceFailedPass) {
    for (const auto& [name, target] : fuzz_targets()) {
        const auto folder = to_path(FUZZ_CASES) / name;
        EXPECT_THAT(names_in(folder), Not(IsEmpty())) << name;
        for (const auto& file : names_in(folder))
            EXPECT_NO_THROW(target(content_of(folder / file))) << name << "/" << file;
    }
}

} // namespace
} // namespace helmwise::test
