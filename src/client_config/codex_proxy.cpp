#include "client_config/codex_proxy.h"

#include "base/text.h"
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

std::string with_proxy(std::string_view file, const std::optional<std::string>& address) {
    const std::string_view line_break = file.contains("\r\n") ? "\r\n" : "\n";
    std::string text(file.starts_with(utf8_bom) ? utf8_bom : "");
    for (auto rest = without_bom(file); !rest.empty();) {
        const auto line = rest.substr(0, std::min(rest.find('\n'), rest.size()) + 1);
        rest.remove_prefix(line.size());
        if (!sets_proxy_variable(line))
            text += line;
    }
    if (!address)
        return text;
    // Codex loses the line that follows a byte-order mark, so that counts as an open line too.
    if (!text.empty() && !text.ends_with('\n'))
        text += line_break;
    return text + fmt::format("HTTPS_PROXY=\"{}\"{}", *address, line_break);
}

} // namespace

Result<> set_codex_proxy(const std::optional<std::string>& proxy) {
    const auto address = non_blank(proxy.value_or(""));
    if (address)
        TRY(check_proxy_address(*address));

    const auto path = TRY(codex_env_path());
    const auto lock = lock_path(path);
    const auto file = TRY(explain(read_file_if_present(path), "读取 Codex 代理设置失败：{}")).value_or("");
    if (file.contains('\0'))
        return fail("{} 不是 UTF-8 文本，文件未被改动。", path);
    const auto edited = with_proxy(file, address);
    return edited == file ? Result<>() : explain(replace_file_atomically(path, edited), "保存 Codex 代理设置失败：{}");
}

} // namespace helmwise
