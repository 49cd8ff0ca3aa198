#include "net/system_download.h"

#include "base/url.h"
#include "platform/environment.h"
#include "process/runner.h"

namespace helmwise {
namespace {

/// Never one from PATH, where anybody may have put a curl.exe.
Result<Path> find_system_curl() {
    auto system_folder = platform::environment_path("SystemRoot");
    if (!system_folder)
        system_folder = platform::environment_path("WINDIR");
    if (!system_folder)
        return fail("Windows 系统目录不可用");

    auto curl = *system_folder / "System32" / "curl.exe";
    if (!curl.is_absolute() || !platform::is_file(curl))
        return fail("Windows 系统下载组件 curl.exe 不存在");
    return curl;
}

} // namespace

Result<> download_with_system_curl(const std::string& url, const Path& file, std::chrono::seconds limit) {
    if (!is_https_url(url))
        return fail("Windows 系统下载仅允许 HTTPS 地址");
    std::ignore = platform::remove_file(file);

    const auto curl = TRY(find_system_curl());
    const ProcessCommand command{curl,
                                 {"--ssl-no-revoke", "--fail", "--location", "--proto", "=https", "--proto-redir",
                                  "=https", "--silent", "--show-error", "--connect-timeout", "20", "--max-time",
                                  std::to_string(limit.count()), "--output", to_text(file), "--url", url}};
    const auto run = TRY(explain(run_process_with_timeout(command, limit + 15s), "Windows 系统下载失败：{}"));
    if (run.exit_code != 0)
        return fail("Windows 系统下载失败：{}", windows_error_detail(process_failure_text(run)));
    if (!platform::is_file(file))
        return fail("Windows 系统下载未生成文件");
    return {};
}

} // namespace helmwise
