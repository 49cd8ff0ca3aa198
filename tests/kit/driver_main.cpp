// The real command table without a window. It reads one call a line,
//     {"id":1,"command":"detect_clients","args":{}}
// and writes {"id":1,"progress":…} lines, then {"id":1,"ok":…} or {"id":1,"error":"…"}.
// With --policy it only prints the Content-Security-Policy of the page, for tests that serve the page themselves.
#include "app/commands.h"
#include "base/cleanup.h"
#include "base/text.h"
#include "ipc/tasks.h"
#include "kit/idle_window.h"
#include "kit/native.h"
#include "shell/app_config.h"
#include "telemetry/fatal_error.h"

#include <iostream>
#include <mutex>

namespace helmwise {
namespace {

// Tasks may answer from several threads at once. The mutex keeps each line whole, and std::endl
// flushes it so that a reader at the other end of a pipe gets it immediately.
void write_line(const Json& id, std::string key, Json value) {
    static std::mutex mutex;
    const auto line = Json(Json::Object{{"id", id}, {std::move(key), std::move(value)}}).compact();
    const std::scoped_lock lock(mutex);
    std::cout << line << std::endl;
}

void write_answer(const Json& id, Result<Json> answer) {
    write_line(id, answer ? "ok" : "error", answer ? std::move(*answer) : Json(answer.error()));
}

void handle_line(const CommandTable& table, std::string_view line) {
    const auto message = Json::parse(line);
    // A line that is not JSON has no id to return, so its error goes out under null.
    if (!message)
        return write_answer(nullptr, message);
    // The callbacks below capture a copy of the id, because an asynchronous command may answer
    // after this function and its message are gone.
    const auto& id = (*message)["id"];
    const auto* command = (*message)["command"].text();
    if (!command)
        return write_answer(id, fail("the call names no command"));

    Call call{
        .command = *command,
        .arguments = (*message)["args"],
        .answer = [id](Result<Json> answer) { write_answer(id, std::move(answer)); },
        .send = [id](ChannelId, Json progress) { write_line(id, "progress", std::move(progress)); },
    };
    // Overrides whatever the line supplied. Any number will do: send ignores the channel's id and
    // labels records with the call's id.
    call.arguments.set("onProgress", 0);
    table.invoke_handler(call);
}

} // namespace
} // namespace helmwise

int main() {
    using namespace helmwise;
    install_fatal_error_hook();
    test::prepare_process();
    // Comes after prepare_process, so the policy is printed through a stream that is already
    // binary.
    if (platform::command_line_arguments() == std::vector<std::string>{"--policy"}) {
        std::cout << generated_app_config(built_in_page(), "").value().page.policy() << std::endl;
        return 0;
    }

    // A tied std::cin would flush std::cout before reads, outside the mutex in write_line.
    std::cin.tie(nullptr);
    auto& table = immortal<CommandTable>();
    register_commands(table, immortal<test::IdleWindow>());

    for (std::string line; std::getline(std::cin, line);)
        if (!is_blank(line))
            handle_line(table, line);
    // The end of the input does not end the calls in progress. Waiting until no task is left lets
    // them write their answers before the process exits.
    while (!wait_for_tasks(1h)) {
    }
}
