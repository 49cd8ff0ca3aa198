// victim SCENARIO N: runs the scenario of that name in the profile that it inherits, and dies at the Nth change
// to the disk.
#include "base/text.h"
#include "faults/injection.h"
#include "faults/scenarios.h"
#include "platform/environment.h"
#include "platform/process.h"

int main() {
    using namespace helmwise;
    using namespace helmwise::test;
    const auto arguments = platform::command_line_arguments();
    const auto scenario = std::ranges::find(scenarios(), arguments.at(0), &Scenario::name);
    // The scenarios edit the user's files.
    if (scenario == scenarios().end() || !platform::environment_text("HELMWISE_SANDBOX"))
        return 2;

    const Injection injection(Fault::death, parse_integer<int>(arguments.at(1)).value());
    return scenario->run() ? 0 : 1;
}
