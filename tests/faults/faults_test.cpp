/*
 * Runs each scenario with a fault at its first file operation, then its second, and so on until
 * the fault finds nothing left to strike. An undisturbed run first records the belongings `before`
 * and `after`, and what a struck run leaves is compared with these two. The scenario is then run
 * again without a fault and must reach `after`, whatever was left lying about.
 */
#include "app/abandoned_drafts.h"
#include "base/text.h"
#include "faults/injection.h"
#include "faults/scenarios.h"
#include "kit/profile.h"
#include "process/runner.h"

namespace helmwise::test {

// gtest finds this through the namespace of its argument, so it cannot move into the unnamed one.
// The name printed also becomes part of the test's name.
void PrintTo(const Scenario& scenario, std::ostream* stream) {
    *stream << scenario.name;
}

namespace {

using testing::AnyOf;

const std::pair<Fault, std::string> faults[]{
    {Fault::failure, "failure"},
    {Fault::full_disk, "full_disk"},
    {Fault::death, "death"},
    {Fault::target_deleted, "target_deleted"},
    {Fault::target_displaced, "target_displaced"},
};

struct Attempt {
    bool struck;
    /// None from a process that died.
    std::optional<Result<>> answer;
};

/// The names, at any depth below the folder, that contain one of the marks.
std::vector<std::string> names_marked(const Path& folder, std::initializer_list<std::string_view> marks) {
    // Descends into each name without asking whether it is a folder, and so relies on `names_in`
    // giving nothing for a file.
    std::vector<std::string> found;
    for (const auto& name : names_in(folder)) {
        if (contains_any(name, marks))
            found.push_back(name);
        std::ranges::copy(names_marked(folder / to_path(name), marks), std::back_inserter(found));
    }
    return found;
}

std::string item(const Belongings& belongings, const std::string& name) {
    return belongings.contains(name) ? belongings.at(name) : "(missing)";
}

struct Faults : Profile, testing::WithParamInterface<Scenario> {
    const Scenario& scenario = GetParam();
    Belongings before;
    Belongings after;

    void start_afresh() const {
        must(platform::remove_tree(home));
        scenario.prepare();
    }

    Attempt attempt(Fault fault, int nth) const {
        if (fault != Fault::death) {
            // The fault waits on this thread only, so operations that a scenario performs on
            // another thread are neither counted nor struck.
            const Injection injection(fault, nth);
            auto answer = scenario.run();
            return {injection.has_struck(), std::move(answer)};
        }
        // A death ends the whole process, so another program runs the scenario by its name. Its
        // exit code tells whether the fault struck; anything but 0 or that code is a failure of
        // its own.
        const auto victim = test_programs_folder() / (on_windows ? "victim.exe" : "victim");
        const auto run = must(run_process_with_timeout({victim, {scenario.name, std::to_string(nth)}}, 1min));
        EXPECT_THAT(run.exit_code, AnyOf(0, exit_code_of_death)) << run.standard_error;
        return {run.exit_code == exit_code_of_death};
    }

    void expect_each_old_or_new() const {
        const auto now = scenario.belongings();
        // Walks the names of all three sets, so that a lost item and a stray one are both noticed.
        // An item in `before` and `after` but not in `now` reads `(missing)`, which equals
        // neither.
        for (const auto* belongings : {&before, &after, &now})
            for (const auto& [name, _] : *belongings)
                EXPECT_THAT(item(now, name), AnyOf(item(before, name), item(after, name))) << name;
    }

    /// A success has done everything, and a failure nothing unless it says otherwise.
    void expect_truth_of(const Result<>& answer) const {
        if (answer || !contains_any(answer.error(), {"未能完全撤销", "未通过启动文件检查"})) {
            EXPECT_EQ(scenario.belongings(), answer ? after : before) << error_of(answer);
        }
    }

    void expect_next_run_to_work() const {
        EXPECT_EQ(error_of(scenario.run()), "(no error)");
        EXPECT_EQ(scenario.belongings(), after);
        EXPECT_THAT(names_marked(home, {"-stage-", ".partial-", "Claude.backup"}), IsEmpty());
    }

    /// Returns how many operations there were to strike.
    int strike_each_operation(Fault fault) const {
        // With three operations, the attempts 1 to 3 are struck, the fourth is not, and 3 is
        // returned.
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(fmt::format("at operation {}", nth));
            start_afresh();
            const auto [struck, answer] = attempt(fault, nth);
            if (!struck)
                return nth - 1;
            if (fault == Fault::full_disk) {
                // Checked before the next run, which might clear such leftovers away and hide
                // them.
                EXPECT_THAT(names_marked(home, {"-stage-", ".partial-", "-tmp-"}), IsEmpty());
            }
            // What a death leaves may hold a key, and the next start takes it away.
            if (fault == Fault::death) {
                remove_abandoned_drafts();
                EXPECT_THAT(names_marked(home, {"-tmp-", ".helmwise-"}), IsEmpty());
            }
            // These checks need the disk as the fault left it, so they come before the run that
            // repairs it.
            expect_each_old_or_new();
            if (answer)
                expect_truth_of(*answer);
            expect_next_run_to_work();
        }
    }
};

TEST_P(Faults, AtAnyFileOperationLoseNothingAndLetTheNextRunWork) {
    start_afresh();
    before = scenario.belongings();
    must(scenario.run());
    after = scenario.belongings();

    for (const auto& [fault, name] : faults) {
        SCOPED_TRACE(name);
        const int operations = strike_each_operation(fault);
        RecordProperty(name, operations);
        // Faults after `death` in the enum concern a replace that Linux does not count for them,
        // so zero is allowed there. For the others, zero would let the test pass without having
        // struck anything.
        EXPECT_TRUE(operations > 0 || fault > Fault::death) << "The system calls are not wrapped";
    }

    SCOPED_TRACE("scanner");
    start_afresh();
    // Two refusals come before each folder rename that succeeds, so the scenario has to try a
    // third time and still end in `after`.
    const Injection scanner(Fault::scanner, 2);
    expect_next_run_to_work();
}

INSTANTIATE_TEST_SUITE_P(In, Faults, testing::ValuesIn(scenarios()), testing::PrintToStringParamName());

} // namespace
} // namespace helmwise::test
