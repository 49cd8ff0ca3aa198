#include "shell/app_config.h"

#include "settings/settings.h"

namespace helmwise {

std::string_view built_in_icon();

namespace {

constexpr std::string_view development_origin = "http://127.0.0.1:1420";

/// The bundle adds `script-src`.
std::string content_security_policy() {
    return fmt::format("default-src 'self'; "
                       "style-src 'self' 'unsafe-inline' {}; "
                       "font-src 'self' {}; "
                       "img-src 'self' asset: https:; "
                       "connect-src ipc: http://helmwise.localhost https:",
                       settings::font_stylesheet_origin(), settings::font_file_origin());
}

} // namespace

Result<AppContext> generated_app_config(std::string_view page_bundle, std::string_view served_origin) {
    auto page = TRY(PageBundle::load(page_bundle, content_security_policy()));
    return AppContext{
        .version = HELMWISE_VERSION,
        .identifier = settings::application_identifier(),
        .window = {product_name, built_in_icon(), regular_preset.size, regular_preset.minimum},
        .page_origin = std::string(HELMWISE_DEVELOPMENT ? development_origin : served_origin),
        .page = std::move(page),
        .updater = {.feed_url = settings::application_site_origin() + "/updates/latest.json",
                    .public_key = settings::update_public_key(),
                    .current_version = HELMWISE_VERSION},
    };
}

} // namespace helmwise
