#include "process/pipe_reader.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace helmwise {

struct PipeReader::State {
    std::mutex mutex;
    std::condition_variable ended;
    std::string bytes;
    std::optional<IoResult<>> outcome;

    IoResult<> read_pipe_tail(platform::File& pipe, std::size_t kept) {
        char buffer[8192];
        while (true) {
            const auto block = TRY(pipe.read(buffer));
            if (block.empty())
                return {};
            const std::scoped_lock lock(mutex);
            bytes += block;
            if (bytes.size() > kept)
                bytes.erase(0, bytes.size() - kept);
        }
    }
};

PipeReader::PipeReader(platform::File pipe, std::size_t kept) : state_(std::make_shared<State>()) {
    std::thread([state = state_, pipe = std::move(pipe), kept]() mutable {
        auto outcome = state->read_pipe_tail(pipe, kept);
        const std::scoped_lock lock(state->mutex);
        state->outcome = std::move(outcome);
        state->ended.notify_all();
    }).detach();
}

bool PipeReader::wait_for_end(Duration limit) const {
    std::unique_lock lock(state_->mutex);
    return state_->ended.wait_for(lock, limit, [&] { return state_->outcome.has_value(); });
}

std::string PipeReader::bytes() const {
    const std::scoped_lock lock(state_->mutex);
    return state_->bytes;
}

IoResult<> PipeReader::status() const {
    const std::scoped_lock lock(state_->mutex);
    return state_->outcome.value_or(IoResult<>());
}

IoResult<CapturedChild> CapturedChild::start(const ProcessCommand& command, std::size_t kept) {
    auto output = TRY(platform::Pipe::create());
    auto errors = TRY(platform::Pipe::create());
    // The readers come first: should the system refuse a thread, no child is left running unobserved.
    PipeReader output_reader(std::move(output.read_end), kept);
    PipeReader error_reader(std::move(errors.read_end), kept);
    auto child = TRY(platform::Child::start(command, &output.write_end, &errors.write_end));
    return CapturedChild{std::move(child), std::move(output_reader), std::move(error_reader)};
}

bool CapturedChild::wait_for_pipes(Duration limit) const {
    const Stopwatch watch;
    return output.wait_for_end(limit) && errors.wait_for_end(limit - watch.elapsed());
}

} // namespace helmwise
