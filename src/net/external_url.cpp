#include "net/external_url.h"

#include "base/text.h"
#include "base/url.h"
#include "platform/desktop.h"

namespace helmwise {

Result<std::string> validate_external_url(std::string_view address, std::string_view label) {
    const auto url = Url::parse(trim(address));
    if (!url)
        return fail("{}的地址格式无效。", label);
    if (!url->is_web())
        return fail("{}只允许使用 HTTP 或 HTTPS。", label);
    return std::string(trim(address));
}

Result<> open_external_url(std::string_view address, std::string_view label) {
    // The desktop gets what was checked, the normalised form: the raw text could hold quotes and spaces that
    // become arguments of the browser, or be taken for the path of a file.
    const auto url = Url::parse(TRY(validate_external_url(address, label)));
    if (const auto opened = platform::open_with_default_program(url->text); !opened)
        return fail("打开{}失败：系统返回错误码 {}", label, opened.error().code);
    return {};
}

} // namespace helmwise
