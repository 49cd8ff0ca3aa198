#include "kit/profile.h"
#include "storage/folder_swap.h"

namespace helmwise::test {
namespace {

struct FolderSwaps : Profile {
    const FolderSwap swap{home / "app", home / "staged", home / "backup"};
};

TEST_F(FolderSwaps, KeepTheOldCopyUntilItIsDiscarded) {
    put_file(swap.folder / "file", "old");
    put_file(swap.staged / "file", "new");
    put_file(swap.backup / "leftover", "");
    must(swap.swap_in());
    must(swap.restore_backup());
    EXPECT_EQ(content_of(swap.folder / "file"), "new");
    EXPECT_THAT(names_in(swap.backup), ElementsAre("file"));

    must(swap.discard_backup());
    EXPECT_THAT(names_in(swap.backup), IsEmpty());
}

TEST_F(FolderSwaps, PutTheOldCopyBackEvenIfAnEarlierRunMovedItAside) {
    put_file(swap.backup / "file", "old");
    for (int run = 0; run < 2; ++run) {
        const auto swapped = swap.swap_in();
        ASSERT_FALSE(swapped);
        EXPECT_EQ(swapped.error().step, SwapError::Step::move_in);
        EXPECT_EQ(content_of(swap.folder / "file"), "old");
    }
}

} // namespace
} // namespace helmwise::test
