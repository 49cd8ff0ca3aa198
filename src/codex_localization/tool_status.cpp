#include "codex_localization/tool_status.h"

#include "base/text.h"

namespace helmwise {
namespace {

std::u16string utf16le_code_units(std::string_view bytes) {
    std::u16string units;
    for (; bytes.size() >= 2; bytes.remove_prefix(2))
        units += static_cast<char16_t>(static_cast<std::uint8_t>(bytes[0]) | static_cast<std::uint8_t>(bytes[1]) << 8);
    return units;
}

/// Without a byte-order mark, the empty high bytes of its ASCII characters give UTF-16 away.
bool is_utf16le(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE"))
        return true;
    const auto narrow = std::ranges::count_if(utf16le_code_units(bytes), [](char16_t unit) { return unit <= 0xFF; });
    return bytes.size() >= 4 && bytes.size() % 2 == 0 && std::cmp_greater(narrow, bytes.size() / 8);
}

std::string_view trim_with_marks(std::string_view text) {
    for (text = trim(text); text.starts_with(utf8_bom);)
        text = trim_start(without_bom(text));
    return text;
}

} // namespace

void ToolStatus::describe(Fields& fields) {
    fields.defaulted("codexFound", codex_found);
    fields.defaulted("codexPath", codex_path);
    fields.defaulted("patchInstalled", patch_installed);
    fields.defaulted("asarLocalized", asar_localized);
    fields.defaulted("runtimeLocalized", runtime_localized);
    fields.defaulted("localeZhCn", locale_zh_cn);
    fields.defaulted("pluginsLocalized", plugins_localized);
    fields.defaulted("pluginsTotal", plugins_total);
    fields.defaulted("runtimeVerified", runtime_verified);
    fields.defaulted("runtimeTranslatedCount", runtime_translated_count);
    fields.defaulted("readyToInstall", ready_to_install);
    fields.defaulted("messages", messages);
}

Result<ToolStatus> parse_tool_status_output(std::string_view bytes) {
    const auto text = is_utf16le(bytes) ? utf16_to_utf8(utf16le_code_units(bytes)) : decode_utf8_lossy(bytes);
    for (const auto untrimmed : split_lines(text)) {
        const auto line = trim_with_marks(untrimmed);
        if (line.starts_with('{') && contains_any(line, {R"("codexFound")", R"("patchInstalled")"}))
            return explain(parse_json<ToolStatus>(line), "解析汉化状态失败：{}");
    }
    return fail("汉化状态返回内容无效：{}", trim_with_marks(text));
}

std::string incomplete_localization_message(const ToolStatus& status) {
    const std::pair<bool, const char*> parts[] = {
        {status.asar_localized, "菜单翻译"},
        {status.runtime_localized, "界面翻译组件"},
        {status.locale_zh_cn, "中文语言设置"},
        {status.plugins_localized >= status.plugins_total, "插件翻译"},
    };
    std::vector<std::string> missing;
    for (const auto& [confirmed, name] : parts)
        if (!confirmed)
            missing.emplace_back(name);
    if (!missing.empty())
        return fmt::format("汉化校验未通过：{}未就绪。", join(missing, "、"));
    return status.messages.empty() ? "汉化工具未确认补丁完整性。" : status.messages.back();
}

} // namespace helmwise
