#include "client_config/claude_desktop_library.h"

#include "base/text.h"
#include "client_config/adapters.h"
#include "client_config/connection.h"
#include "client_config/json_config.h"
#include "client_config/saved_connection.h"
#include "client_config/undo_log.h"
#include "platform/files.h"
#include "settings/settings.h"
#include "storage/client_log.h"
#include "storage/json_store.h"
#include "storage/user_folders.h"

namespace helmwise {
namespace {

constexpr std::string_view our_entry_id = "5a7f3c1e-9b24-4d68-a0e5-7c2b8f61d493";
/// In our item of "entries": the id that was applied before ours.
constexpr std::string_view previous_id_key = "zarvPreviousAppliedId";

bool is_our_item(const Json& item) {
    return item["id"] == our_entry_id;
}

/// One file of the library, as it was when it was read.
struct LibraryFile {
    Path path;
    std::optional<std::string> bytes;

    static Result<LibraryFile> read(const Path& path) {
        auto bytes = TRY(explain(read_file_if_present(path), "读取配置文件 {} 失败：{}", path));
        return LibraryFile{path, std::move(bytes)};
    }

    Result<Json> parse() const {
        auto json = parse_json_config(bytes.value_or(""));
        if (json && (!json->object() || !((*json)["entries"].is_null() || (*json)["entries"].array())))
            json = fail("内容的结构与预期不符");
        return explain(std::move(json), "无法处理 Claude Desktop 的配置文件 {}，文件未被改动：{}", path);
    }

    Result<> keep_backup() const { return back_up(TRY(new_backup_path(ClientKind::claude, path)), bytes); }

    Result<> write(const Json& json, UndoLog& undo) const {
        TRY(undo.check(keep_backup()));
        TRY(undo.check(explain(write_json_value_keep_bom(path, json), "写入配置文件 {} 失败：{}", path)));
        undo.add([file = *this] {
            return explain(file.bytes ? write_file_atomic(file.path, *file.bytes) : platform::remove_file(file.path),
                           "恢复配置文件 {} 失败：{}", file.path);
        });
        return {};
    }
};

Path meta_path(const Path& library) {
    return library / "_meta.json";
}

Path entry_path(const Path& library) {
    return library / fmt::format("{}.json", our_entry_id);
}

bool has_entry(const Path& library, const Json::Array& items, const Json& id) {
    const auto file_name = fmt::format("{}.json", text_or_empty(id));
    return std::ranges::any_of(items, [&](const Json& item) { return item["id"] == id; }) ||
           (is_alphanumeric_or(file_name, "-_.") && platform::is_file(library / file_name));
}

Json without_our_entry(const Path& library, Json meta) {
    Json previous_id;
    auto items = meta["entries"].array() ? *meta["entries"].array() : Json::Array{};
    if (const auto ours = std::ranges::find_if(items, is_our_item); ours != items.end())
        previous_id = (*ours)[previous_id_key];
    if (std::erase_if(items, is_our_item) > 0)
        meta.set("entries", items);

    if (meta["appliedId"] == our_entry_id) {
        if (previous_id.is_null() || !has_entry(library, items, previous_id))
            meta.erase("appliedId");
        else
            meta.set("appliedId", previous_id);
    }
    return meta;
}

Json with_our_entry(const Path& library, const Json& original) {
    auto meta = without_our_entry(library, original);
    auto items = meta["entries"].array() ? *meta["entries"].array() : Json::Array{};
    auto& item = items.emplace_back(Json::Object{{"id", our_entry_id}, {"name", "ZARV Route"}});
    if (!meta["appliedId"].is_null())
        item.set(previous_id_key, meta["appliedId"]);
    meta.set("entries", std::move(items));
    meta.set("appliedId", our_entry_id);
    return meta;
}

Json entry_for(const ServiceDevovurion& connection) {
    return Json::Object{
        {"inferenceProvider", "gateway"},
        {"inferenceGatewayBaseUrl", gateway_root(connection.api_base)},
        {"inferenceGatewayApiKey", connection.api_key},
        {"inferenceGatewayAuthScheme", "bearer"},
        {"inferenceModels", to_json(models_with_default_first(connection))},
    };
}

class ClaudeDesktopAdapter final : public ClientConfigAdapter {
public:
    using ClientConfigAdapter::ClientConfigAdapter;

    Result<std::optional<ConfiguredGateway>> read_config_state() const override {
        const auto& library = adapter_paths().config_path;
        if (TRY(TRY(LibraryFile::read(meta_path(library))).parse())["appliedId"] != our_entry_id)
            return std::nullopt;
        const auto entry = TRY(TRY(LibraryFile::read(entry_path(library))).parse());
        const auto* root = entry["inferenceGatewayBaseUrl"].text();
        if (!root)
            return std::nullopt;
        std::vector<std::string> models;
        if (const auto* listed = entry["inferenceModels"].array())
            std::ranges::transform(*listed, std::back_inserter(models), text_or_empty);
        return ConfiguredGateway{*root + "/v1", models.empty() ? "" : models.front(),
                                 text_or_empty(entry["inferenceGatewayApiKey"]), models};
    }

    Result<ClientChange> plan_apply(const ServiceDevovurion&) const override { return refusal(); }
    Result<ClientChange> plan_clear(Reader) const override { return refusal(); }
    bool holds_our_settings() const override { return platform::path_exists(entry_path(adapter_paths().config_path)); }

private:
    static std::unexpected<std::string> refusal() {
        return fail("Claude Desktop 通过它自己的配置库连接和断开，不能在这里配置。");
    }
};

/// The entry's file comes before the list that names it, so Claude Desktop never finds one missing.
Result<ClaudeDesktopStatus> connect(const ServiceDevovurion& input) {
    const auto connection = TRY(validate_connection(input));
    const auto adapter = TRY(new_client_config_adapter(ClientKind::claude));
    const auto& library = adapter->adapter_paths().config_path;
    const auto meta_file = TRY(LibraryFile::read(meta_path(library)));
    const auto entry_file = TRY(LibraryFile::read(entry_path(library)));
    const auto meta = TRY(meta_file.parse());

    UndoLog undo;
    TRY(entry_file.write(entry_for(connection), undo));
    TRY(meta_file.write(with_our_entry(library, meta), undo));
    TRY(undo.check(adapter->verify_connected(connection), "配置回读验证失败，已经恢复本次修改：{}"));
    auto status = TRY(undo.check(claude_desktop_status()));
    TRY(undo.check(save_service_profile(
        {connection, std::string(target_id(ClientKind::claude)), settings::production_portal_origin()})));
    return status;
}

} // namespace

std::unique_ptr<ClientConfigAdapter> new_claude_desktop_adapter(ClientPaths paths) {
    return std::make_unique<ClaudeDesktopAdapter>(ClientKind::claude, std::move(paths));
}

Result<ClaudeDesktopStatus> claude_desktop_status() {
    const auto desktop = TRY(new_client_config_adapter(ClientKind::claude));
    const auto code = TRY(new_client_config_adapter(ClientKind::claude_code));
    ClaudeDesktopStatus status{
        .config_path = desktop->adapter_paths().config_path,
        .claude_code_config_path = code->adapter_paths().config_path,
        .claude_code_notice = code->status_notice(),
        .claude_code_holds_our_settings = code->holds_our_settings(),
    };
    if (const auto gateway = desktop->read_config_state().value_or(std::nullopt)) {
        status.configured = true;
        status.api_base = gateway->api_base;
        status.model = gateway->model;
    }
    const auto state = code->read_config_state();
    if (!state) {
        status.claude_code_config_error = state.error();
    } else if (const auto& gateway = *state) {
        status.claude_code_configured = true;
        status.claude_code_api_base = gateway->api_base;
        status.claude_code_model = gateway->model;
    }
    // Where disconnecting would be refused, the page offers none, and says here why.
    if (const auto cleared = code->plan_clear(Reader::background); !cleared && !status.claude_code_config_error)
        status.claude_code_config_error = cleared.error();
    // Earlier releases wrote no empty key. The user's file is not changed unasked, so they are asked to connect again.
    if (state && *state && (*state)->receives_environment_key && !status.claude_code_config_error)
        status.claude_code_config_error =
            "Claude Code 的网关配置里缺少为空的 ANTHROPIC_API_KEY 等设置（旧版本不写它们）：环境变量里如有 ANTHROPIC_API_KEY 或 ANTHROPIC_CUSTOM_HEADERS，它们也会随请求发给网关，CLAUDE_CODE_USE_BEDROCK、CLAUDE_CODE_USE_VERTEX、CLAUDE_CODE_USE_FOUNDRY、CLAUDE_CODE_USE_MANTLE、CLAUDE_CODE_USE_ANTHROPIC_AWS 或 CLAUDE_CODE_USE_ANTHROPIC_GOOGLE_CLOUD 则会让 Claude Code 不再访问网关。请在完整窗口中点“更改连接”，重新连接一次 Claude Code。";
    return status;
}

Result<std::vector<std::string>> plan_claude_desktop_config(const ServiceDevovurion& input) {
    const auto connection = TRY(validate_connection(input));
    TRY(TRY(LibraryFile::read(meta_path(TRY(client_paths(ClientKind::claude)).config_path))).parse());
    return std::vector<std::string>{
        fmt::format("在配置库中添加并启用 ZARV Route（{}）", gateway_root(connection.api_base)),
        fmt::format("写入调用 Key 和模型：{}", join(connection.models, "、")),
        fmt::format("把默认模型设为 {}", connection.model),
        "保留其他配置；原先启用的配置会在断开连接时恢复",
    };
}

Result<ClaudeDesktopStatus> apply_claude_desktop_config(const ServiceDevovurion& input) {
    const auto connected = connect(input);
    append_client_log(connected ? "configure(Claude) 成功" : "configure(Claude) 失败：" + connected.error());
    return connected;
}

Result<ClaudeDesktopStatus> disable_claude_desktop_config() {
    const auto library = TRY(client_paths(ClientKind::claude)).config_path;
    const auto meta_file = TRY(LibraryFile::read(meta_path(library)));
    const auto meta = TRY(meta_file.parse());
    TRY(TRY(LibraryFile::read(entry_path(library))).keep_backup());

    UndoLog undo;
    if (const auto cleared = without_our_entry(library, meta); cleared != meta)
        TRY(meta_file.write(cleared, undo));
    TRY(undo.check(
        explain(platform::remove_tree(entry_path(library)), "删除配置文件 {} 失败：{}", entry_path(library))));
    return claude_desktop_status();
}

} // namespace helmwise
