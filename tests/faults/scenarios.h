#pragma once

#include "base/result.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace helmwise::test {

/// What the user has, by name: the content of a file, a sign-in, an installed program.
using Belongings = std::map<std::string, std::string>;

/// A job that changes the user's files. It finds them through the environment, so another process can run it.
struct Scenario {
    std::string name;
    /// Fills an empty home folder.
    std::function<void()> prepare;
    std::function<Result<>()> run;
    std::function<Belongings()> belongings;
};

const std::vector<Scenario>& scenarios();

} // namespace helmwise::test
