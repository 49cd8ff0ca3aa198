#include "base/text.h"
#include "client_config/adapter.h"
#include "faults/injection.h"
#include "faults/scenarios.h"
#include "kit/profile.h"
#include "platform/files.h"
#include "storage/user_folders.h"

namespace helmwise::test {
namespace {

/// What another program puts in place of what a job has written, in a file or in any file of a folder.
struct Meddling {
    std::string_view scenario;
    std::function<Path()> place;
    std::string ours;
    std::string theirs;
    std::string_view complaint;
};

Path config_of(ClientKind client) {
    return must(client_paths(client)).config_path;
}

/// As another program would: without our locks, and all at once, so that a file being read is read whole.
void meddle_with(const Path& place, const Meddling& meddling) {
    for (const auto& file : platform::list_folder(place).value_or(std::vector{place})) {
        const auto theirs = Path(file).concat(".theirs");
        if (const auto bytes = platform::read_file(file); bytes && bytes->contains(meddling.ours))
            if (platform::write_file(theirs, replace_all(*bytes, meddling.ours, meddling.theirs)))
                std::ignore = platform::replace_file(file, theirs);
    }
}

struct ReadBack : Profile {};

/// Between any two file operations of the job, so also between its write and the reading back.
TEST_F(ReadBack, NoticesWhatChangesBehindTheJobsBackAndUndoesTheJob) {
    const Meddling meddlings[] = {
        {"ApplyToCodex", [] { return config_of(ClientKind::codex); }, R"(model = "large")", R"(model = "small")",
         "的配置与写入的内容不一致"},
        {"ApplyToWorkBuddy", [] { return config_of(ClientKind::workbuddy); }, R"("sk-new")", R"("sk-theirs")",
         "的配置与写入的内容不一致"},
        {"ApplyToClaudeDesktop", [] { return config_of(ClientKind::claude); }, R"("sk-new")", R"("sk-theirs")",
         "的配置与写入的内容不一致"},
        {"SwitchFromAStoredSignIn", [] { return must(codex_auth_path()); }, R"("refresh-b")", R"("refresh-theirs")",
         "写入后的令牌和要切换的账号对不上。"},
    };
    for (const auto& meddling : meddlings) {
        SCOPED_TRACE(meddling.scenario);
        const auto& scenario = *std::ranges::find(scenarios(), meddling.scenario, &Scenario::name);
        bool noticed = false;
        for (int nth = 1; !noticed; ++nth) {
            must(platform::remove_tree(home));
            scenario.prepare();
            const auto before = scenario.belongings();
            const Injection injection(nth, [&, place = meddling.place()] { meddle_with(place, meddling); });
            const auto answer = scenario.run();
            if (!injection.has_struck())
                break;
            noticed = error_of(answer).contains(meddling.complaint);
            if (noticed) {
                EXPECT_EQ(scenario.belongings(), before) << error_of(answer);
            }
        }
        EXPECT_TRUE(noticed);
    }
}

} // namespace
} // namespace helmwise::test
