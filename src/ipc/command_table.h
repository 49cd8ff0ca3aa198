#pragma once

#include "ipc/call.h"

#include <functional>
#include <map>
#include <string>
#include <type_traits>

namespace helmwise {

/// The commands that the page can call. A command is a plain function, or a lambda around one, that returns a value
/// or a `Result`. It is registered with one key for each of its parameters:
///
///     table.async("stop_client", stop_client, "clientId");
///
/// The table must stay as it is once calls are dispatched.
class CommandTable {
public:
    enum class Mode { sync, async };

    struct Command {
        Mode mode;
        std::function<Result<Json>(const Call&)> run;
    };

    /// Runs on the dispatching thread, which is the window's: it must not wait on the network.
    void sync(std::string name, auto function, auto... keys) { add(std::move(name), Mode::sync, function, keys...); }
    /// Runs as a task.
    void async(std::string name, auto function, auto... keys) { add(std::move(name), Mode::async, function, keys...); }

    /// False, and no answer, for a name that is not in the table.
    bool dispatch_command(const Call& call) const;
    /// Answers an unknown name as well.
    void invoke_handler(const Call& call) const;

    const std::map<std::string, Command>& commands() const { return commands_; }

private:
    template <class Signature>
    struct Binding;

    template <class Answer, class... Parameters>
    struct Binding<std::function<Answer(Parameters...)>> {
        static Result<Json> run(const Call& call, const auto& function,
                                std::conditional_t<true, std::string_view, Parameters>... keys) {
            // Braces read from left to right, so the first bad argument is the one reported.
            std::tuple arguments{read_argument<std::decay_t<Parameters>>(call, keys)...};
            return std::apply([&](auto&... each) { return invoke(function, each...); }, arguments);
        }

        static Result<Json> invoke(const auto& function, auto&... arguments) {
            for (const std::string* error : std::initializer_list<const std::string*>{error_of(arguments)...})
                if (error)
                    return std::unexpected(*error);
            return to_answer(function(*std::move(arguments)...));
        }
    };

    static const std::string* error_of(const auto& result) { return result ? nullptr : &result.error(); }

    template <class T>
    static Result<Json> to_answer(T value) {
        if constexpr (!detail::is_a<T, Result>) {
            return to_json(value);
        } else if constexpr (std::is_void_v<typename T::value_type>) {
            TRY(std::move(value));
            return Json();
        } else {
            return to_json(TRY(std::move(value)));
        }
    }

    void add(std::string name, Mode mode, auto function, auto... keys) {
        using Bound = Binding<decltype(std::function(function))>;
        insert(std::move(name), {mode, [=](const Call& call) { return Bound::run(call, function, keys...); }});
    }

    void insert(std::string name, Command command);

    std::map<std::string, Command> commands_;
};

/// Supplies a command's first parameter, for what does not come from the page: `with(state, apply_changes)`.
template <class Shared, class Answer, class... Parameters>
auto with(Shared& shared, Answer (*function)(Shared&, Parameters...)) {
    return [&shared, function](Parameters... arguments) { return function(shared, std::move(arguments)...); };
}

} // namespace helmwise
