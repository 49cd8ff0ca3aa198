// Plays a Windows tool or a client in the tests: it notes how it was started and follows its script.
#include "base/text.h"
#include "kit/native.h"
#include "kit/stand_in_script.h"
#include "platform/environment.h"

#include <cstdlib>

namespace helmwise::test {
namespace {

using platform::File;

// One run loads the rules, notes the start and performs the steps of the first rule that applies,
// in order. A step that fails ends the run, and its error becomes the program's own failure in
// main().
class StandInProgram {
public:
    Result<int> run() const {
        const auto rules = TRY(parse_json<std::vector<Rule>>(script()));
        // Read before this start is noted. Otherwise a rule for one start would find the present
        // start among the earlier ones and never apply.
        const auto earlier = platform::read_file(starts_file(profile_, program_)).value_or("");
        // Noted before the steps, because a step may block for minutes or end the process, while
        // the test is waiting for this note.
        TRY(note_start());

        const auto rule = std::ranges::find_if(rules, [&](const Rule& each) { return applies(each, earlier); });
        if (rule != rules.end())
            for (const auto& step : rule->steps)
                TRY(perform(step));
        return 0;
    }

private:
    // The script for this very place in the profile wins over the one for the file name. With
    // neither, the empty list leaves no steps, and the program exits with 0.
    std::string script() const {
        if (const auto own = own_script_file(profile_, program_))
            if (auto text = platform::read_file(*own))
                return *std::move(text);
        return platform::read_file(script_file(profile_, program_)).value_or("[]");
    }

    // Appends one line of JSON per start; the line break at its end is what separates the starts
    // for those who read them.
    Result<> note_start() const {
        Start start{arguments_, program_};
        for (const auto* name : {"ZARV_API_KEY", "CODEX_CLI_PATH", "CODEX_WINDOWS_REGISTERED_CORE"})
            if (const auto value = platform::environment_text(name))
                start.variables.push_back(fmt::format("{}={}", name, *value));
        return add_to_file(starts_file(profile_, program_), File::Mode::append, to_json(start).compact() + "\n");
    }

    // A once rule is spent by an earlier start whose arguments fit it, even if another rule was
    // followed then. After a start with "install --force", a once rule for "install" no longer
    // applies.
    bool applies(const Rule& rule, std::string_view earlier_starts) const {
        const auto fits = [&](const std::vector<std::string>& words) { return join(words, " ").contains(rule.when); };
        const auto fitted = [&](std::string_view line) { return fits(parse_json<Start>(line).value().arguments); };
        return fits(arguments_) && !(rule.once && std::ranges::any_of(split_lines(earlier_starts), fitted));
    }

    std::string argument_following(std::string_view option) const {
        const auto found = std::ranges::find(arguments_, option);
        // The distance to the end is 0 when the option is missing and 1 when it comes last; both
        // give an empty string instead of a read past the end.
        return arguments_.end() - found > 1 ? found[1] : "";
    }

    // Inside single quotes PowerShell writes a quote as two. For the text "-Path " and the script
    // "-Path 'it''s' -Force", the rest begins at "it''s'"; the pair at 2 is skipped, the quote at
    // 5 ends the string, and the result is "it's".
    std::string string_following(std::string_view text) const {
        const auto rest = split_once(arguments_.back(), fmt::format("{}'", text)).value().second;
        auto end = rest.find('\'');
        while (rest.substr(end).starts_with("''"))
            end = rest.find('\'', end + 2);
        return replace_all(rest.substr(0, end), "''", "'");
    }

    // Resolves the forms made by argument_after() and string_after() against the arguments of this
    // start, which the test could not know when it wrote the script. Other words are paths as they
    // stand.
    Path path_from(std::string_view word) const {
        if (word.starts_with("string:"))
            return to_path(string_following(word.substr(7)));
        return to_path(word.starts_with("after:") ? argument_following(word.substr(6)) : std::string(word));
    }

    static Result<> add_to_file(const Path& path, File::Mode mode, std::string_view bytes) {
        TRY(platform::create_folders(path.parent_path()));
        return TRY(File::open(path, mode)).write(bytes);
    }

    // Ends the processes that match by name or by id, and returns 128 if there were none.
    int taskkill() const {
        constexpr int none_found = 128;
        int code = none_found;
        for (const auto& [id, name] : platform::running_processes()) {
            const bool named = equals_ignore_ascii_case(name, argument_following("/IM")) ||
                               std::to_string(id) == argument_following("/PID");
            // A process of the same name outside the profile is left alone. One whose path can't
            // be read counts as having an empty path, and so as outside.
            if (named && to_text(platform::process_image_path(id).value_or("")).starts_with(to_text(profile_))) {
                end_process(id);
                code = 0;
            }
        }
        return code;
    }

    Result<> perform(const Step& step) const {
        const auto bytes = from_base64(step.base64_bytes).value();
        const auto& words = step.words;
        switch (step.kind) {
            using enum Step::Kind;
        // A failed write to an output stream is ignored, so the steps after it still run even if
        // nobody reads the output any more.
        case print: std::ignore = standard_output().write(bytes); break;
        case complain: std::ignore = standard_error().write(bytes); break;
        case write: return add_to_file(path_from(words[0]), File::Mode::create, bytes);
        case append: return add_to_file(path_from(words[0]), File::Mode::append, bytes);
        case copy:
            return add_to_file(path_from(words[1]), File::Mode::create, TRY(platform::read_file(path_from(words[0]))));
        case remove: return platform::remove_tree(path_from(words[0]));
        case pause: std::this_thread::sleep_for(Duration(std::stol(words[0]))); break;
        // After ten minutes without the file the script simply goes on with its next step.
        case await: wait_until([&] { return platform::path_exists(path_from(words[0])); }, 10min, 10ms); break;
        case start: return start_program(words);
        case window: open_window(words[0]); break;
        // Inside this switch the bare name means the enumerator, so the method needs this->. Like
        // exit, it ends the process at once, and later steps are not performed.
        case taskkill: std::_Exit(this->taskkill());
        case exit: std::_Exit(std::stoi(words[0]));
        }
        return {};
    }

    Result<> start_program(const std::vector<std::string>& words) const {
        const auto output = standard_output();
        const auto errors = standard_error();
        const auto if_open = [](const File& file) { return file.native() == -1 ? nullptr : &file; };
        // As a program of somebody else's would, it passes on all that it has.
        const ProcessCommand command{path_from(words[0]),
                                     {words.begin() + 1, words.end()},
                                     {{std::string(api_key_variable), platform::environment_text(api_key_variable)}}};
        TRY(platform::Child::start(command, if_open(output), if_open(errors)));
        return {};
    }

    Path profile_ = platform::environment_path("STAND_IN_PROFILE").value();
    // The path of the running image tells where the program really lies. Its file name finds the
    // common script and the file of starts, its place in the profile the script of its own.
    Path program_ = platform::process_image_path(platform::current_process_id()).value();
    std::vector<std::string> arguments_ = platform::command_line_arguments();
};

} // namespace
} // namespace helmwise::test

int main() {
    const auto code = helmwise::test::StandInProgram().run();
    if (!code)
        std::ignore = helmwise::test::standard_error().write("stand-in: " + code.error());
    std::_Exit(code.value_or(99));
}
