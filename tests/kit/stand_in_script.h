#pragma once

#include "base/encoding.h"
#include "base/record.h"
#include "base/time.h"

#include <optional>
#include <string>
#include <vector>

// What the stand-in program does when it is started.
namespace helmwise::test {

struct Step {
    enum class Kind { print, complain, write, append, copy, remove, pause, await, start, window, taskkill, exit };

    Kind kind;
    std::vector<std::string> words;
    std::string base64_bytes;

    void describe(Fields& fields);
};

constexpr auto enum_ids(Step::Kind) {
    return std::to_array<std::string_view>({"print", "complain", "write", "append", "copy", "remove", "pause", "await",
                                            "start", "window", "taskkill", "exit"});
}

inline void Step::describe(Fields& fields) {
    fields.required("kind", kind);
    fields.defaulted("words", words);
    fields.defaulted("bytes", base64_bytes);
}

struct Rule {
    /// The rule applies when the arguments, joined by spaces, contain this.
    std::string when;
    std::vector<Step> steps;
    /// For the first such start only.
    bool once = false;

    void describe(Fields& fields) {
        fields.defaulted("when", when);
        fields.required("steps", steps);
        fields.defaulted("once", once);
    }
};

/// In the place of a path: the argument that follows this option.
inline Path argument_after(std::string_view option) {
    return to_path(fmt::format("after:{}", option));
}

/// In the place of a path: the PowerShell string that follows this text in the last argument, the script.
inline Path string_after(std::string_view text) {
    return to_path(fmt::format("string:{}", text));
}

namespace step {

using enum Step::Kind;

/// To standard output, and to standard error.
inline Step prints(std::string_view bytes) {
    return {print, {}, to_base64(bytes)};
}

inline Step complains(std::string_view bytes) {
    return {complain, {}, to_base64(bytes)};
}

inline Step writes(const Path& file, std::string_view bytes) {
    return {write, {to_text(file)}, to_base64(bytes)};
}

inline Step appends(const Path& file, std::string_view bytes) {
    return {append, {to_text(file)}, to_base64(bytes)};
}

inline Step copies(const Path& from, const Path& to) {
    return {copy, {to_text(from), to_text(to)}};
}

inline Step removes(const Path& path) {
    return {remove, {to_text(path)}};
}

inline Step pauses(Duration time) {
    return {pause, {std::to_string(time.count())}};
}

/// Until somebody ends the process.
inline Step hangs() {
    return pauses(10min);
}

/// Until the file exists.
inline Step awaits(const Path& file) {
    return {await, {to_text(file)}};
}

/// A program that inherits the output streams and is not waited for.
inline Step starts(const Path& program, std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), to_text(program));
    return {start, std::move(arguments)};
}

inline Step opens_window(std::string class_name) {
    return {window, {std::move(class_name)}};
}

/// Follows "/IM name" and "/PID id", but only for processes that run from the test's profile.
inline Step acts_as_taskkill() {
    return {taskkill};
}

inline Step exits(int code) {
    return {exit, {std::to_string(code)}};
}

} // namespace step

/// What the stand-in notes about each of its starts.
struct Start {
    std::vector<std::string> arguments;
    Path program;
    /// ZARV_API_KEY and the two variables of a managed Codex, where set, as "NAME=value".
    std::vector<std::string> variables;

    void describe(Fields& fields) {
        fields.required("arguments", arguments);
        fields.required("program", program);
        fields.required("variables", variables);
    }
};

/// A script is found by the program's file name, wherever the program has been copied or unpacked to.
inline Path script_file(const Path& profile, const Path& program) {
    return profile / "stand-ins" / (program.filename() += ".json");
}

/// The script for the program at that place in the profile only, which goes before the one for its name. Two clients
/// may have programs of one name.
inline std::optional<Path> own_script_file(const Path& profile, const Path& program) {
    auto place = program.lexically_relative(profile);
    if (place.empty() || *place.begin() == "..")
        return std::nullopt;
    return profile / "stand-ins" / "at" / (place += ".json");
}

inline Path starts_file(const Path& profile, const Path& program) {
    return profile / "stand-ins" / (program.filename() += ".starts");
}

} // namespace helmwise::test
