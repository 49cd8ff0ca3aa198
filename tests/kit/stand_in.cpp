#include "kit/stand_in.h"

#include "base/text.h"
#include "platform/environment.h"
#include "storage/atomic_file.h"

namespace helmwise::test {
namespace {

Path profile_root() {
    return platform::environment_path("STAND_IN_PROFILE").value();
}

} // namespace

StandIn::StandIn(Path program) : program_(std::move(program)) {
    put_file(program_, program_bytes());
    if (!on_windows)
        std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
}

StandIn StandIn::named(const Path& name) {
    StandIn script;
    script.program_ = name;
    return script;
}

StandIn StandIn::browser(const Path& tools) {
    StandIn browser(tools / browser_name);
    register_browser(browser.path());
    return browser;
}

const std::string& StandIn::program_bytes() {
    static const auto bytes =
        must(platform::read_file(test_programs_folder() / (on_windows ? "stand_in.exe" : "stand_in")));
    return bytes;
}

StandIn& StandIn::when(std::string arguments_contain, std::vector<Step> steps) {
    return save(rules_with({std::move(arguments_contain), std::move(steps)}));
}

StandIn& StandIn::once_when(std::string arguments_contain, std::vector<Step> steps) {
    return save(rules_with({std::move(arguments_contain), std::move(steps), true}));
}

StandIn& StandIn::forget_rules() {
    return save({});
}

std::vector<Rule> StandIn::rules_with(Rule rule) const {
    // A script not yet written counts as an empty list. The new rule goes last and the first
    // fitting one is followed, so a rule added after always() is not reached until forget_rules().
    auto rules =
        must(parse_json<std::vector<Rule>>(platform::read_file(script_file(profile_root(), program_)).value_or("[]")));
    rules.push_back(std::move(rule));
    return rules;
}

StandIn& StandIn::save(std::vector<Rule> rules) {
    must(write_file_atomic(script_file(profile_root(), program_), to_json(rules).compact()));
    return *this;
}

void StandIn::launch(std::vector<std::string> arguments) const {
    // The file of starts keeps growing, so the count is taken before the launch; with two noted
    // already, it waits for the third.
    const auto before = starts().size();
    must(platform::Child::start({program_, std::move(arguments)}));
    wait_for_starts(before + 1);
}

std::vector<Start> StandIn::starts() const {
    const auto lines = platform::read_file(starts_file(profile_root(), program_)).value_or("");
    std::vector<Start> starts;
    for (const auto line : split_lines(lines))
        if (auto start = parse_json<Start>(line)) // The last line may be half written.
            starts.push_back(std::move(*start));
    return starts;
}

std::vector<Start> StandIn::wait_for_starts(std::size_t count) const {
    if (!wait_until([&] { return starts().size() >= count; }, 30s, 10ms))
        throw std::runtime_error(fmt::format("{} was not started", program_));
    return starts();
}

} // namespace helmwise::test
