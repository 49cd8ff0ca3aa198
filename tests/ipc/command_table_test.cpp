/*
 * Checks how a command table fills C++ parameters from named JSON arguments and turns results,
 * progress and exceptions into answers. register_samples supplies a synchronous command, one with
 * a progress channel and one that throws, and the first three tests run these through Commands.
 * The last test registers a command of its own to see whether many calls can be in flight
 * together.
 */
#include "base/client_kind.h"
#include "base/fatal.h"
#include "base/time.h"
#include "kit/calls.h"

#include <atomic>

namespace helmwise::test {
namespace {

Result<std::string> greet(ClientKind client, const std::optional<std::string>& greeting) {
    // An absent greeting does not equal "", so only one that was given and is empty fails here;
    // the absent one becomes 你好 below.
    if (greeting == "")
        return fail("问候语不能为空。");
    return fmt::format("{} {}", greeting.value_or("你好"), display_name(client));
}

Result<> count(int limit, const Channel<int>& progress) {
    for (int step = 0; step < limit; ++step)
        progress.send(step);
    return {};
}

void register_samples(CommandTable& table) {
    table.sync("greet", greet, "clientId", "greeting");
    table.async("count", count, "limit", "onProgress");
    table.async("crash", []() -> bool { throw std::runtime_error("boom"); });
}

TEST(CommandTable, ReadsArgumentsByName) {
    const Commands commands(register_samples);
    EXPECT_EQ(must(commands.call("greet", R"({"clientId":"claude","other":1})"_json)), "你好 Claude Desktop");
    EXPECT_EQ(error_of(commands.call("greet", R"({"clientId":"codex","greeting":""})"_json)), "问候语不能为空。");
    EXPECT_EQ(error_of(commands.call("greet", R"({"greeting":1})"_json)), "命令 greet 缺少参数 clientId。");
    EXPECT_THAT(error_of(commands.call("greet", R"({"clientId":"codex","greeting":1})"_json)),
                StartsWith("命令 greet 的参数 greeting 无效："));
    EXPECT_EQ(error_of(commands.call("nothing")), "Command nothing not found");
}

TEST(CommandTable, ProgressArrivesInOrderBeforeTheAnswer) {
    // The temporary Commands is gone after this statement, though the call may still run; pending
    // shares ownership of the state that receives the records and the answer.
    const auto pending = Commands(register_samples).start("count", R"({"limit":3})"_json);
    EXPECT_EQ(must(pending.answer()), nullptr);
    EXPECT_THAT(pending.progress(), ElementsAre(0, 1, 2));
}

TEST(CommandTable, AnEscapingExceptionIsReportedAndAnswered) {
    // Static, so that the hook can reach it without a capture.
    static std::atomic<int> reports;
    const auto previous = set_fatal_error_hook([]() noexcept { ++reports; });
    EXPECT_THAT(error_of(Commands(register_samples).call("crash")), HasSubstr("boom"));
    EXPECT_EQ(reports, 1);
    set_fatal_error_hook(previous);
}

TEST(CommandTable, NoTaskWaitsForAnother) {
    // No std::latch: MinGW's can miss its wake-up.
    static std::atomic<int> arrived;
    const Commands commands([](CommandTable& table) {
        table.async("meet", [] {
            // Each call returns true only once all 64 have arrived. Were just 8 able to run at a
            // time, those 8 would wait out their minute and answer false.
            ++arrived;
            return wait_until([] { return arrived >= 64; }, 1min, 10ms);
        });
    });
    // All calls are started before any answer is awaited; call() would wait for the first one
    // alone.
    std::vector<Commands::Pending> calls;
    for (int i = 0; i < 64; ++i)
        calls.push_back(commands.start("meet"));
    for (const auto& call : calls)
        EXPECT_EQ(must(call.answer()), true);
}

} // namespace
} // namespace helmwise::test
