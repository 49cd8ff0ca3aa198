/*
 * Turns the free text of an install error into a short code, a piece of advice for the user, or
 * both. Each search lowers the ASCII letters of the text and takes the first needle or row that
 * matches, so order decides when a text contains several. A text that matches nothing still gets a
 * general answer.
 */
#include "codex_update/install_failure.h"

#include "base/text.h"

#include <fmt/format.h>

namespace helmwise {

std::string classify_install_failure(std::string_view text) {
    const auto lower = to_ascii_lower(text);
    // Needles must be lower-case because the text is. "SHA-256" in a message gives "sha_256", and
    // "0x80073D02" gives "0x80073d02".
    for (const auto* needle : {"0x800706d9", "0x80073cf6", "0x80073d02", "0x80073cf3", "0x80073cff", "0x80073d28",
                               "0x800b0109", "sha-256", "authenticode"})
        if (lower.contains(needle))
            return replace_all(needle, "-", "_");
    // Comes after the specific codes and before the download test, so a download that timed out is
    // "timeout" and not "download_failed".
    if (contains_any(lower, {"超时", "timeout"}))
        return "timeout";
    return lower.contains("下载") ? "download_failed" : "install_failed";
}

// The result points to string literals, so it stays valid after the call. A text with both
// 0x80073cf3 and 0x80070005 gets the advice on missing frameworks, whose row comes first.
std::string_view appx_failure_remedy(std::string_view text) {
    struct Row {
        std::initializer_list<std::string_view> needles;
        std::string_view remedy;
    };
    // In order of priority.
    static const Row rows[]{
        {{"0x800b0109", "0x800b010a", "0x800b0100"},
         "包的签名证书不被这台机器信任。要么把官方签名证书导入「受信任人」证书库，要么改走便携版（便携版不碰系统证书库）"},
        {{"0x80073cff", "0x80073cf9", "0x80073cf0", "0x80073cfd"},
         "系统策略不让旁加载这个包。需要开启「开发者模式」，或把组策略里的 AllowAllTrustedApps 设为 1"},
        {{"0x80073d02"}, "Codex 现在开着——请先把它完全退出（含托盘图标）再装一遍"},
        {{"0x80073cf3", "0x80073d19", "0x80073d1b"},
         "包依赖的框架组件没装齐（通常是 VCLibs 或 Windows App Runtime）。精简版系统上很常见，这种情况直接改走便携版最快"},
        {{"0x80073d28", "administrator privileges", "管理员权限"},
         "这一步需要管理员权限——用管理员身份重跑一次客户端，或改走便携版"},
        {{"0x800706d9"}, "系统的防火墙服务当时不可用，登记防火墙规则那一步把整个注册拖垮了。改走便携版不需要这一步"},
        {{"0x80070005"}, "权限不足：换成管理员身份再跑一次，或确认当前账户没有受限"},
        {{"0x80073d0a", "0x80072efd", "0x80072ee7"}, "系统要联网校验许可证或时间不对。检查网络，并确认系统时钟是准的"},
        {{"0x8007000b"}, "包的架构和这台机器对不上——请换对应架构的安装包"},
        {{"0x80073cf1", "0x80073cfb", "0x80070490"},
         "系统里那份 Codex 的状态有问题（已装过但残留不一致）。先彻底卸载再装"},
        {{"developer mode", "开发者模式"}, "报错里提到了开发者模式——去「设置 → 系统 → 开发者选项」把它打开"},
    };

    const auto lower = to_ascii_lower(text);
    for (const auto& [needles, remedy] : rows)
        if (contains_any(lower, needles))
            return remedy;
    return "系统没有接受这次应用注册";
}

// The two searches know different codes. A text holding only "0x80070005" gets the advice on
// permissions followed by "install_failed".
std::string remedy_with_code(std::string_view text) {
    return fmt::format("{}（{}）", appx_failure_remedy(text), classify_install_failure(text));
}

} // namespace helmwise
