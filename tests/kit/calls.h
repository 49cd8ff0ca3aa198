#pragma once

#include "ipc/command_table.h"
#include "kit/expect.h"

#include <memory>
#include <vector>

namespace helmwise::test {

/// Calls commands the way the page does, by name and with JSON: `Commands commands{register_codex_commands};`
class Commands {
public:
    /// A call that may still be running.
    class Pending {
    public:
        /// Waits for it.
        Result<Json> answer() const;
        /// The records so far.
        std::vector<Json> progress() const;

    private:
        friend class Commands;
        struct State;
        std::shared_ptr<State> state_;
    };

    explicit Commands(const std::function<void(CommandTable&)>& register_commands) { register_commands(table_); }

    /// Supplies "onProgress" by itself.
    Pending start(std::string command, Json arguments = Json::Object{}) const;
    Result<Json> call(std::string command, Json arguments = Json::Object{}) const {
        return start(std::move(command), std::move(arguments)).answer();
    }

private:
    CommandTable table_;
};

} // namespace helmwise::test
