#pragma once

#include "kit/stand_in.h"

// A release whose installer is the stand-in program, signed by the real `minisign` in the target `signed_release`.
namespace helmwise::test {

inline std::string release_file(std::string_view name) {
    return content_of(test_programs_folder() / "release" / name);
}

struct Release {
    std::string version = "99.0.0";
    std::string url = "https://files.example/setup.exe";
    std::string signature_file = release_file("maker.minisig");

    static std::string public_key() { return to_base64(release_file("maker.pub")); }

    /// What is started when it is installed. On Linux that is the desktop's opener.
    static StandIn installer(const Path& tools) {
        return on_windows ? StandIn::named("helmwise-setup.exe") : StandIn::browser(tools);
    }

    std::string feed() const {
        return fmt::format(R"({{"version": "{}", "notes": "<b>更快</b>", "pub_date": "2030-01-02T03:04:05Z",
                                "platforms": {{"windows-x86_64": {{"url": "{}", "signature": "{}"}}}}}})",
                           version, url, to_base64(signature_file));
    }
};

} // namespace helmwise::test
