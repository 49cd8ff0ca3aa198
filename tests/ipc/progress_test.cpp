/*
 * Checks the JSON record that install progress is sent as, and that a SingleRun admits one holder
 * at a time.
 */
#include "ipc/progress.h"
#include "ipc/single_run.h"
#include "kit/expect.h"

namespace helmwise::test {
namespace {

TEST(InstallProgress, HasEveryKeyInOrder) {
    Json sent;
    emit_install_progress(InstallChannel([&](Json record) { sent = std::move(record); }),
                          {.stage = InstallStage::installing, .percent = 0, .detail = "安装"});
    EXPECT_EQ(sent, R"({"stage":"installing","percent":0,"detail":"安装","downloadedBytes":0,"totalBytes":null,
                        "installPath":null,"installMethod":"appx"})"_json);
}

TEST(SingleRun, RefusesOthersUntilTheTurnEnds) {
    SingleRun runs;
    {
        // The turn lasts as long as this variable, so the end of the block is what lets the final
        // begin succeed.
        const auto turn = must(runs.begin("忙"));
        EXPECT_EQ(error_of(runs.begin("忙")), "忙");
        // Asked again because a refused begin must not free the turn either.
        EXPECT_FALSE(runs.begin("忙"));
    }
    EXPECT_TRUE(runs.begin("忙"));
}

} // namespace
} // namespace helmwise::test
