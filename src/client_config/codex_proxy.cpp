#include "client_config/codex_proxy.h"

#include "base/text.h"
#include "client_config/adapter.h"
#include "codex_accounts/env_proxy.h"
#include "net/proxy.h"
#include "storage/atomic_file.h"
#include "storage/user_folders.h"

namespace helmwise {
namespace {

Result<> check_proxy_address(std::string_view address) {
    if (has_control_character(address) || !parse_proxy_address(address))
        return fail("代理地址无效，请填写类似 http://127.0.0.1:7890 的地址。");
    // Between the file's double quotes these would end the value, start an escape or name a variable.
    if (address.find_first_of("\"\\$ ") != address.npos)
        return fail("代理地址不能包含引号、反斜杠、空格或 $，密码里的这些字符请写成 %22、%5C、%20 和 %24。");
    return {};
}

/// A line of the file, with its line break.
struct EnvLine {
    std::string_view line;
    /// Whether it holds the proxy that the form shows, which a save replaces and a clear removes.
    bool is_shown = false;
    /// The variable of another proxy line, which a save or a clear turns into a comment.
    std::optional<std::string_view> other;
};

/// The lines of the file after any byte-order mark, each with its line break, as both the form and a save see them.
std::vector<EnvLine> lines_of(std::string_view file) {
    const auto shown = find_codex_env_proxy(file);
    std::vector<EnvLine> lines;
    for (auto rest = without_bom(file); !rest.empty();) {
        const auto line = rest.substr(0, std::min(rest.find('\n'), rest.size()) + 1);
        rest.remove_prefix(line.size());
        const bool is_shown = shown && lines.size() == shown->line;
        const auto variable = proxy_variable_of(line);
        lines.push_back({line, is_shown, is_shown ? std::nullopt : variable});
    }
    return lines;
}

struct EditedEnv {
    std::string text;
    /// The variables of the lines turned into comments.
    std::vector<std::string> disabled;
    /// The variable of the shown line, which is replaced or removed.
    std::optional<std::string> dropped;
};

/// Codex and the token client take a single proxy, so the shown one goes and the others stay only as comments.
EditedEnv with_proxy(std::string_view file, const std::optional<std::string>& address) {
    const std::string_view line_break = file.contains("\r\n") ? "\r\n" : "\n";
    EditedEnv edited{std::string(file.starts_with(utf8_bom) ? utf8_bom : ""), {}, {}};
    for (const auto& [line, is_shown, other] : lines_of(file)) {
        if (other) {
            edited.text += fmt::format("# {}", line);
            edited.disabled.emplace_back(*other);
        } else if (!is_shown) {
            edited.text += line;
        } else {
            edited.dropped = proxy_variable_of(line);
        }
    }
    if (!address)
        return edited;
    // Codex loses the line that follows a byte-order mark, so that counts as an open line too.
    if (!edited.text.empty() && !edited.text.ends_with('\n'))
        edited.text += line_break;
    edited.text += fmt::format("HTTPS_PROXY=\"{}\"{}", *address, line_break);
    return edited;
}

} // namespace

Result<std::optional<CodexProxySetting>> get_codex_proxy() {
    const auto path = TRY(codex_env_path());
    const auto file = TRY(explain(read_file_if_present(path), "读取 Codex 代理设置失败：{}")).value_or("");
    const auto shown = find_codex_env_proxy(file);
    if (!shown)
        return std::nullopt;
    CodexProxySetting setting{shown->value, shown->variable, {}};
    for (const auto& line : lines_of(file))
        if (line.other)
            setting.others.emplace_back(*line.other);
    return setting;
}

Result<CodexProxySaved> set_codex_proxy(const std::optional<std::string>& proxy) {
    const auto address = non_blank(proxy.value_or(""));
    if (address)
        TRY(check_proxy_address(*address));

    const auto path = TRY(codex_env_path());
    const auto lock = lock_path(path);
    const auto file = TRY(explain(read_file_if_present(path), "读取 Codex 代理设置失败：{}")).value_or("");
    if (file.contains('\0'))
        return fail("{} 不是 UTF-8 文本，文件未被改动。", path);
    const auto edited = with_proxy(file, address);
    if (edited.text == file)
        return CodexProxySaved{};
    // As for Codex's other files, so that the line that the form showed can come back, password and all.
    const auto backup = TRY(new_backup_path(ClientKind::codex, path));
    if (!file.empty())
        TRY(back_up(backup, file));
    TRY(explain(replace_file_atomically(path, edited.text), "保存 Codex 代理设置失败：{}"));
    // Only names: a value may hold a password.
    std::string notice;
    if (edited.dropped)
        notice = fmt::format("{} 里原来的 {} 行已{}，改动前的文件备份在 {}。", path, *edited.dropped,
                             address ? "换成新的代理" : "删除", backup);
    if (!edited.disabled.empty())
        notice += fmt::format("{} 里另有 {} 行代理设置（{}）已改为注释，不再生效；删去行首的 # 即可恢复。", path,
                              edited.disabled.size(), join(edited.disabled, "、"));
    return CodexProxySaved{non_blank(notice)};
}

} // namespace helmwise
