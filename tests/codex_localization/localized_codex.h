#pragma once

#include "base/digest.h"
#include "kit/codex_fixtures.h"
#include "platform/environment.h"

namespace helmwise::test {

// What the localization leaves behind, in the current test's profile. Each launcher is the stand-in program:
//
//     const auto chinese = put_localized_copy(put_managed_codex());
//     … chinese.wait_for_starts() …

inline Path in_codex_home(std::string_view name) {
    return platform::environment_path("USERPROFILE").value() / ".codex" / name;
}

inline Path journal_file() {
    return in_codex_home("zh-cn-patched/.zh-cn-journal.json");
}

inline Path copy_folder() {
    return in_codex_home("zh-cn-patched") / "copy";
}

/// Of a completed run on the Codex.exe in that folder.
inline Json committed_journal(const Path& source, const CodexPackage& package = {}) {
    const auto digest = sha256_hex(content_of(source / package.launcher));
    return Json::Object{
        {"schema", 1},
        {"tool_version", "0.1.10-zarv17"},
        {"committed", true},
        {"codex_version", package.version},
        {"source_kind", "portable"},
        {"source_path", to_text(source)},
        {"source_sha256", digest},
        {"original_sha256", digest},
        {"source_entry", to_text(source / package.launcher)},
    };
}

/// The launcher is ChatGPT.exe, so that its starts are not taken for those of Codex.exe.
inline StandIn put_localized_app(const Path& folder) {
    put_file(folder / "app/resources/app.asar", "{\"file\":\"文件\"} and so on");
    return StandIn(folder / "app" / "ChatGPT.exe");
}

/// A current copy of the installed Codex whose launcher lies in `source`.
inline StandIn put_localized_copy(const Path& source, const CodexPackage& package = {}) {
    put_file(in_codex_home("zh-cn-patched-active.txt"), to_text(copy_folder()) + "\r\n");
    put_file(copy_folder() / ".zh-cn-source.txt", to_text(source));
    put_file(journal_file(), committed_journal(source, package).compact());
    return put_localized_app(copy_folder());
}

inline constexpr char localized_app_id[] = "OpenAI.Codex.ZARV_abc123!App";

/// A registered localized package, current until PowerShell names a newer official one. Returns its marker.
inline Json put_localized_package(std::string source_version = CodexPackage{}.version) {
    const auto folder = platform::environment_path("LOCALAPPDATA").value() / "ZARV" / "ZaderArIR";
    const Json marker = Json::Object{
        {"schemaVersion", 1},
        {"packageName", "OpenAI.Codex.ZARV"},
        {"aumid", localized_app_id},
        {"installRoot", to_text(folder)},
        {"sourceVersion", std::move(source_version)},
    };
    put_localized_app(folder);
    put_file(in_codex_home("zh-cn-registered.json"), marker.compact());
    return marker;
}

/// Says that the Codex whose launcher lies in `source` was patched in place.
inline void put_in_place_marker(const Path& source, std::string version = CodexPackage{}.version) {
    const Json marker = Json::Object{
        {"schema", 1}, {"mode", "In-Place"}, {"sourceApp", to_text(source)}, {"version", std::move(version)}};
    put_file(in_codex_home("zh-cn-inplace.json"), marker.compact());
}

} // namespace helmwise::test
