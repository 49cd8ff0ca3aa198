#pragma once

#include "base/result.h"
#include "base/time.h"
#include "platform/process.h"

#include <string>

namespace helmwise {

/// What a run that ended by itself wrote, undecoded. A non-zero exit code is the caller's to judge.
struct ProcessOutput {
    std::string standard_output;
    std::string standard_error;
    int exit_code = 0;
};

struct ProcessRunError : Failure {
    bool timed_out = false;
};

inline constexpr Duration no_time_limit = Duration::max();

/// Runs a tool to its end and keeps all that it writes. At the limit the process is ended, but none that it started.
Result<ProcessOutput, ProcessRunError> run_process_with_timeout(const ProcessCommand& command, Duration limit);

/// For scripts that start further programs and may write a lot: keeps the last 64 KiB of each stream, lasts until
/// the streams have ended too, and at the limit ends the whole process tree.
Result<ProcessOutput> run_installer_command(const ProcessCommand& command, Duration limit);

/// Through taskkill. Waits for the child to be gone.
Result<> kill_process_tree(platform::Child& child);

/// What a failed run had to say: its error output, its output, or else its exit code.
std::string process_failure_text(const ProcessOutput& output);
/// A tool's error text, cut to a length that fits into a message.
std::string windows_error_detail(std::string_view text);

} // namespace helmwise
