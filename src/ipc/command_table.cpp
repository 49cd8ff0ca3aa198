#include "ipc/command_table.h"

#include "base/fatal.h"
#include "ipc/tasks.h"

#include <stdexcept>

namespace helmwise {
namespace {

void run_and_answer(const CommandTable::Command& command, const Call& call) {
    call.answer(run_guarded("操作未能完成：{}", [&] { return command.run(call); }));
}

} // namespace

void CommandTable::insert(std::string name, Command command) {
    if (!commands_.try_emplace(name, std::move(command)).second)
        throw std::logic_error("command registered twice: " + name);
}

bool CommandTable::dispatch_command(const Call& call) const {
    const auto found = commands_.find(call.command);
    if (found == commands_.end())
        return false;
    if (const auto& command = found->second; command.mode == Mode::sync)
        run_and_answer(command, call);
    else
        spawn_task([command, call] { run_and_answer(command, call); });
    return true;
}

void CommandTable::invoke_handler(const Call& call) const {
    if (!dispatch_command(call))
        call.answer(fail("Command {} not found", call.command));
}

} // namespace helmwise
