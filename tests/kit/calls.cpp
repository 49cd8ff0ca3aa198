/*
 * Passes calls to the table's handler and collects what comes back. The callbacks given to the
 * handler share one State with the returned Pending, so records and the answer may arrive on
 * another thread, even after the Pending is gone. The State's mutex guards both.
 */
#include "kit/calls.h"

#include "base/time.h"

#include <condition_variable>
#include <mutex>

namespace helmwise::test {

struct Commands::Pending::State {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<Result<Json>> answer;
    std::vector<Json> progress;
};

Result<Json> Commands::Pending::answer() const {
    std::unique_lock lock(state_->mutex);
    // The predicate is tested before sleeping, so an answer that came first is not missed. After
    // two minutes the test fails instead of hanging.
    if (!state_->answered.wait_for(lock, 2min, [&] { return state_->answer.has_value(); }))
        throw std::runtime_error("the call was never answered");
    return *state_->answer;
}

std::vector<Json> Commands::Pending::progress() const {
    const std::scoped_lock lock(state_->mutex);
    return state_->progress;
}

Commands::Pending Commands::start(std::string command, Json arguments) const {
    Pending pending;
    const auto state = pending.state_ = std::make_shared<Pending::State>();
    const auto answer = [state](Result<Json> result) {
        const std::scoped_lock lock(state->mutex);
        EXPECT_FALSE(state->answer.has_value()) << "answered twice";
        state->answer = std::move(result);
        state->answered.notify_all();
    };
    const auto send = [state](ChannelId, Json record) {
        const std::scoped_lock lock(state->mutex);
        state->progress.push_back(std::move(record));
    };
    // Replaces any value the caller gave. The number does not matter, as send ignores the
    // channel's id.
    arguments.set("onProgress", 0);
    table_.invoke_handler({std::move(command), std::move(arguments), answer, send});
    return pending;
}

} // namespace helmwise::test
