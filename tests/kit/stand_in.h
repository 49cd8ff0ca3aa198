#pragma once

#include "kit/profile.h"
#include "kit/stand_in_script.h"

namespace helmwise::test {

/// The stand-in program under one name, in the current test's profile:
///
///     StandIn powershell(tools / "powershell.exe");
///     powershell.when("Get-AppxPackage", {step::prints("C:\\Codex")}).always({step::exits(1)});
///
/// Of its rules the first that applies is followed; without one it exits with 0.
class StandIn {
public:
    /// Puts the program at that path.
    explicit StandIn(Path program);
    /// Only the script, for a program of that name that arrives in a package made with `program_bytes`.
    static StandIn named(const Path& name);
    /// The user's default browser. Its one argument is the address.
    static StandIn browser(const Path& tools);
    static const std::string& program_bytes();

    StandIn& when(std::string arguments_contain, std::vector<Step> steps);
    StandIn& once_when(std::string arguments_contain, std::vector<Step> steps);
    StandIn& always(std::vector<Step> steps) { return when("", std::move(steps)); }
    StandIn& forget_rules();

    /// Starts it, as its user would have, and returns once it runs.
    void launch(std::vector<std::string> arguments = {}) const;

    const Path& path() const { return program_; }
    std::vector<Start> starts() const;
    /// For a program that is started without being waited for.
    std::vector<Start> wait_for_starts(std::size_t count = 1) const;

private:
    StandIn() = default;
    StandIn& save(std::vector<Rule> rules);
    std::vector<Rule> rules_with(Rule rule) const;

    Path program_;
};

} // namespace helmwise::test
