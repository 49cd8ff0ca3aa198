/*
 * Reads the two markers that the tool leaves in ~/.codex and compares them with the Codex found
 * now. A marker passes through one shared reader, which drops it unless its own counts() accepts
 * it, so the functions below may rely on those conditions. The in-place marker is compared by
 * version and launcher folder. The registered one is judged by the files of its package and by the
 * version of the official package.
 */
#include "codex_localization/markers.h"

#include "base/text.h"
#include "base/version.h"
#include "codex_localization/journal.h"
#include "codex_localization/paths.h"
#include "platform/files.h"

namespace helmwise {
namespace {

constexpr std::string_view localized_package_name = "OpenAI.Codex.ZARV";

struct InPlaceMarker {
    static constexpr std::string_view file_name = "zh-cn-inplace.json";

    // Zero makes a marker without this field fail counts(), which asks for 1.
    std::uint32_t schema = 0;
    std::string mode;
    /// The launcher's folder.
    std::optional<std::string> source_app;
    std::optional<std::string> version;

    void describe(Fields& fields) {
        fields.defaulted("schema", schema);
        fields.defaulted("mode", mode);
        fields.optional("sourceApp", source_app);
        fields.optional("version", version);
    }

    // A version is demanded here so that a marker without one cannot equal an installed Codex
    // whose version is unknown.
    bool counts() const { return schema == 1 && equals_ignore_ascii_case(mode, "in-place") && version; }
};

struct RegisteredLocalization {
    static constexpr std::string_view file_name = "zh-cn-registered.json";

    std::uint32_t schema_version = 0;
    std::string package_name;
    std::optional<std::string> aumid;
    std::optional<std::string> package_version;
    std::optional<Path> install_root;
    std::optional<Path> app_path;
    /// These two are of the official Codex that the package was built from.
    std::optional<Path> source_app;
    std::optional<std::string> source_version;

    void describe(Fields& fields) {
        fields.defaulted("schemaVersion", schema_version);
        fields.defaulted("packageName", package_name);
        fields.optional("aumid", aumid);
        fields.optional("packageVersion", package_version);
        fields.optional("installRoot", install_root);
        fields.optional("appPath", app_path);
        fields.optional("sourceApp", source_app);
        fields.optional("sourceVersion", source_version);
    }

    // A package whose recorded source is itself a localized copy does not count, since its source
    // version would say nothing about the official Codex. A marker without a source still counts.
    bool counts() const {
        return schema_version == 1 && equals_ignore_ascii_case(package_name, localized_package_name) &&
               !(source_app && path_in_localized_copy(*source_app));
    }

    // Falls back on the folder above the app: without an install root, D:\p\app gives D:\p.
    std::optional<Path> package_folder() const {
        if (!install_root && app_path && app_path->has_parent_path())
            return app_path->parent_path();
        return install_root;
    }
};

// A missing or broken file ends as an empty Json, which is no object, and so gives no marker.
template <class Marker>
std::optional<Marker> read_marker() {
    const auto path = localization_file(Marker::file_name);
    if (!path)
        return std::nullopt;
    const auto json = Json::parse(platform::read_file(*path).value_or("")).value_or(Json());
    const auto marker = from_json<Marker>(json);
    return json.object() && marker && marker->counts() ? std::optional(*marker) : std::nullopt;
}

LocalizedState state_of(const RegisteredLocalization& marker) {
    // A damaged package is settled from its files before the official one is queried, which is the
    // slow part.
    if (const auto folder = marker.package_folder(); !folder || !verify_localized_copy(*folder))
        return LocalizedState::none;
    // Older knowledge is used where the source version is absent: the package's own version then
    // stands for it.
    const auto& built_from = marker.source_version ? marker.source_version : marker.package_version;
    const auto official = query_registered_codex_package();
    // With either version unknown the package counts as current. Built from 1.2.0 with 1.3.0
    // installed, it is outdated.
    const bool outgrown = official && built_from && is_newer_version(official->version, *built_from);
    return outgrown ? LocalizedState::outdated : LocalizedState::current;
}

} // namespace

bool in_place_localization_current() {
    const auto marker = read_marker<InPlaceMarker>();
    if (!marker || !marker->source_app)
        return false;
    const auto install = detect_active_codex_install();
    // An update replaces the patched files, so a different version means that the patch is gone,
    // even in the same folder.
    if (!install || install->version != marker->version)
        return false;
    const auto entry = real_codex_entry(*install);
    return entry && paths_equal(*marker->source_app, entry->folder);
}

// Not the opposite of the function above: the same version in another folder is neither current
// nor outdated, and an unknown installed version is not outdated either.
bool in_place_localization_outdated() {
    const auto marker = read_marker<InPlaceMarker>();
    if (!marker)
        return false;
    const auto installed = installed_codex_version();
    return installed && installed != marker->version;
}

LocalizedState registered_localization_state() {
    return read_marker<RegisteredLocalization>().transform(state_of).value_or(LocalizedState::none);
}

std::string stale_registered_localization_detail() {
    const auto marker = read_marker<RegisteredLocalization>();
    const auto official = query_registered_codex_package();
    // Both version numbers are needed for the detailed text; without either the general one is
    // used.
    if (!marker || !marker->source_version || !official)
        return "Codex 已经更新，当前中文版对应的是旧版本（打开仍然是中文，但内容落后）。请点「一键汉化」重新生成中文版。";
    return fmt::format(
        "Codex 官方版已经更新到 {}，当前中文版还基于 {}（内容落后一个版本）。请点「一键汉化」重新生成基于新版本的中文版 —— 过程中会重新复制一次副本，约需一两分钟。",
        official->version, *marker->source_version);
}

std::optional<std::string> registered_localization_app_id() {
    const auto marker = read_marker<RegisteredLocalization>();
    if (!marker || !marker->aumid || state_of(*marker) != LocalizedState::current)
        return std::nullopt;
    const auto id = trim(*marker->aumid);
    // Only the start is compared, as a suffix follows the name: "openai.codex.zarv_x!App" passes,
    // while "OpenAI.Codex_x!App" does not.
    if (!equals_ignore_ascii_case(id.substr(0, localized_package_name.size()), localized_package_name))
        return std::nullopt;
    return std::string(id);
}

std::optional<Path> registered_localization_folder() {
    return read_marker<RegisteredLocalization>().and_then(&RegisteredLocalization::package_folder);
}

// Whole components count, so D:\zh-cn-patched\app is such a path and D:\my-zh-cn-patched is not.
bool path_in_localized_copy(const Path& path) {
    return has_path_component(path, "ZaderArIR") || has_path_component(path, "zh-cn-patched");
}

} // namespace helmwise
