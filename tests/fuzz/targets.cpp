#include "fuzz/targets.h"

#include "base/relative_path.h"
#include "base/service_profile.h"
#include "base/text.h"
#include "base/toml.h"
#include "base/url.h"
#include "client_config/codex_config_text.h"
#include "codex_accounts/account_store.h"
#include "codex_install/managed_metadata.h"
#include "codex_install/manifest.h"
#include "codex_localization/tool_lines.h"
#include "codex_localization/tool_status.h"
#include "codex_oauth/callback_listener.h"
#include "localization_diagnostic/classification.h"
#include "localization_diagnostic/diagnostic.h"
#include "platform/environment.h"
#include "storage/zip_archive.h"
#include "telemetry/redaction.h"

#include <stdexcept>

namespace helmwise::test {
namespace {

void require(bool kept, const char* promise) {
    if (!kept)
        throw std::logic_error(promise);
}

template <class... Records>
void require_round_trips(std::string_view text) {
    const auto check = []<class T>(const Result<T>& record) {
        if (record)
            require(parse_json<T>(to_json(*record).pretty()).has_value(),
                    "what was read can be written and read again");
    };
    (check(parse_json<Records>(text)), ...);
}

void records(std::string_view text) {
    require_round_trips<Json, ServiceProfile, CodexAccountStore, CodexAuthFile, std::vector<TelemetryEvent>>(text);
    if (const auto login = parse_json<CodexAuthFile>(text))
        std::ignore = codex_identity_from_tokens(login->tokens);
}

void config_toml(std::string_view config) {
    const auto connect = [](std::string_view text) { return with_codex_gateway(text, "https://gw.example/v1", "m"); };
    std::ignore = without_codex_gateway(config);
    const auto connected = connect(config);
    if (!connected)
        return;
    require(parse_toml(*connected).value()["model_provider"] == codex_provider_id, "the gateway is selected");
    if (!contains_any(config, {"ZARV ROUTE MANAGED", "# zarv-saved"})) {
        require(connect(*connected).value() == *connected, "applying twice equals applying once");
        require(without_codex_gateway(*connected).value() == config, "clearing gives the bytes back");
    }
}

void manifests(std::string_view text) {
    require_round_trips<ManagedInstallMetadata>(text);
    std::ignore = parse_registered_codex_manifest(text);
    if (const auto path = RelativePath::parse(text))
        require(!("/" + path->text() + "/").contains("/../") && path->below("root").is_relative(),
                "a name stays below");
    if (const auto url = Url::parse(text); url && url->is_web())
        require(Url::parse(url->text).value().origin() == url->origin(), "a normalised address names the same server");
}

void tool_output(std::string_view bytes) {
    if (const auto status = parse_tool_status_output(bytes))
        incomplete_localization_message(*status);
    for (const auto& line : LineFollower().new_lines(bytes))
        require(is_valid_utf8(shown_log_text(line)) && tool_step_percent(line) <= 100, "a line is fit to be shown");

    const auto text = decode_utf8_lossy(bytes);
    const auto failure = attach_exit_code(attach_failure_diagnostic("unknown", text, "1.0"), 1, "1.0");
    require(parse_tool_diagnostic(failure).has_value(), "a classified failure has a diagnostic");
    require(is_valid_utf8(strip_diagnostic_markers(failure)), "stripping cuts no character");
    require(is_valid_utf8(redact_text(text)), "redacting cuts no character");
}

/// The second browser ends the wait when the first does not.
Result<bool> accepts_a_code_from(std::string_view request) {
    auto listener = TRY(platform::Listener::bind(0));
    std::vector<platform::Connection> browsers;
    for (const auto bytes : {request.substr(0, 20'000), std::string_view("GET /cancel")}) {
        browsers.push_back(TRY(platform::Connection::connect(listener.port())));
        TRY(browsers.back().write(std::string(bytes) + "\r\n\r\n"));
    }
    return wait_for_oauth_callback(std::move(listener), "~").has_value();
}

void callback(std::string_view request) {
    // Now and then the harness itself cannot connect, which says nothing about the request.
    const bool accepted = accepts_a_code_from(request).value_or(false);
    require(!accepted || contains_any(request, {"~", "7e", "7E"}), "no code is taken without the state");
}

void archives(std::string_view bytes) {
    const auto path = platform::temporary_folder() / "fuzzed.zip";
    platform::write_file(path, bytes).value();
    auto archive = ZipArchive::open(platform::File::open(path, platform::File::Mode::read).value());
    if (!archive)
        return;
    for (const auto& entry : archive->entries().value_or(std::vector<ZipEntry>{}))
        if (const auto content = archive->read(entry))
            require(content->size() == entry.size, "an entry is as large as it says");
}

} // namespace

const std::map<std::string_view, FuzzTarget>& fuzz_targets() {
    static const std::map<std::string_view, FuzzTarget> targets{
        {"records", records},         {"config_toml", config_toml}, {"manifests", manifests},
        {"tool_output", tool_output}, {"callback", callback},       {"archives", archives},
    };
    return targets;
}

} // namespace helmwise::test
