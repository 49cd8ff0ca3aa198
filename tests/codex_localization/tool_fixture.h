#pragma once

#include "base/text.h"
#include "codex_localization/localized_codex.h"
#include "codex_localization/tool_folder.h"
#include "kit/zip_builder.h"

namespace helmwise::test {

/// The files of a complete language pack. One that is never run is packed much faster without the stand-in program.
inline std::vector<ZipFile> tool_files(const std::string& runtime = StandIn::program_bytes()) {
    std::vector<ZipFile> files{{"runtime/node.exe", runtime},
                               {"resources/release.json", R"({"release": "0.1.10-zarv17"})"}};
    for (const auto* name :
         {"runtime/main.cjs", "runtime/preload-localization.cjs", "scripts/patch-codex-zh-cn.mjs",
          "scripts/asar-reader.mjs", "scripts/localization-patches.mjs", "scripts/localization-diagnostics.mjs",
          "resources/native-menu-zh-CN.json", "resources/menu-hardcoded-zh-CN.json",
          "resources/update-prompt-zh-CN.json", "resources/bundled-plugins-zh-CN.json", "launchers/Codex 汉化版.bat",
          "launchers/launch-codex-zh-cn.bat", "launchers/launch-codex-zh-cn.ps1"})
        files.push_back({name, "{}"});
    return files;
}

/// The line in which the tool says where it failed.
inline std::string diagnostic_line(std::string_view step) {
    return fmt::format(R"([zarv-diagnostic] {{"version":1,"step":"{}","category":"unknown","installKind":"unknown",)"
                       R"("packageIdentity":"unknown","rollback":"not_attempted"}})"
                       "\n",
                       step);
}

/// "stage percent detail"
inline std::string progress_line(const Json& record) {
    return fmt::format("{} {} {}", *record["stage"].text(), record["percent"].compact(), *record["detail"].text());
}

class ToolProfile : public Profile {
public:
    void put_tool() const {
        for (const auto& file : tool_files())
            put_file(tool_folder / to_path(file.name), file.content);
    }

    /// The mode of each start of the tool.
    std::vector<std::string> modes() const {
        std::vector<std::string> words;
        for (const auto& start : tool.starts())
            words.push_back(start.arguments.at(1));
        return words;
    }

    const Path tool_folder = own_data / "Tools" / "codex-zh-cn-0.1.10-zarv17";
    StandIn tool = StandIn::named("node.exe");
};

} // namespace helmwise::test
