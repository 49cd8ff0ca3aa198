#pragma once

#include "base/record.h"

#include <cstdint>
#include <functional>
#include <string>

namespace helmwise {

/// The page names a progress channel by a number of its own choice.
using ChannelId = std::uint32_t;

/// One call of a command. Both functions may be called from any thread, must not block, and deliver in the order
/// in which they are called.
struct Call {
    std::string command;
    Json arguments;
    /// Called exactly once.
    std::function<void(Result<Json>)> answer;
    std::function<void(ChannelId, Json)> send;
};

/// A command's parameter for progress records. Copies lead to the same place; a page that no longer listens is no
/// failure of the work.
template <class Progress>
class Channel {
public:
    explicit Channel(std::function<void(Json)> deliver) : deliver_(std::move(deliver)) {}

    void send(const Progress& progress) const { deliver_(to_json(progress)); }

private:
    std::function<void(Json)> deliver_;
};

/// An optional may be left out or null.
template <class T>
Result<T> read_argument(const Call& call, std::string_view key) {
    if constexpr (detail::is_a<T, Channel>) {
        const auto id = TRY(read_argument<ChannelId>(call, key));
        return T([send = call.send, id](Json progress) { send(id, std::move(progress)); });
    } else {
        if (!detail::is_a<T, std::optional> && !call.arguments.find(key))
            return fail("命令 {} 缺少参数 {}。", call.command, key);
        return explain(from_json<T>(call.arguments[key]), "命令 {} 的参数 {} 无效：{}", call.command, key);
    }
}

} // namespace helmwise
