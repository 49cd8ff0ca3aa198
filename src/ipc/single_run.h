#pragma once

#include "base/cleanup.h"
#include "base/result.h"

#include <atomic>

namespace helmwise {

/// Lets one run of a long job be under way at a time, in this process. Exit has nothing to destroy in it.
///
///     static SingleRun installs;
///     const auto turn = TRY(installs.begin("Codex 正在安装，请等待本次安装结束。"));
class SingleRun {
    static void end(SingleRun* run) { run->under_way_ = false; }

public:
    /// The run lasts as long as this does.
    using Turn = Owned<SingleRun, end>;

    /// Never waits.
    Result<Turn> begin(std::string_view refusal) {
        if (under_way_.exchange(true))
            return fail("{}", refusal);
        return Turn(this);
    }

private:
    std::atomic<bool> under_way_ = false;
};

} // namespace helmwise
