#include "codex_install/active_kind.h"

#include "base/text.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "storage/atomic_file.h"

namespace helmwise {

Result<Path> managed_codex_root() {
    const auto local_app_data = platform::environment_path("LOCALAPPDATA");
    if (!local_app_data)
        return fail("Windows 未提供本地应用目录");
    return *local_app_data / "Programs" / "Codex";
}

Path active_kind_path(const Path& managed_root) {
    return managed_root.parent_path() / ".codex-active-kind";
}

std::optional<ActiveInstallKind> recorded_install_kind(const Path& kind_file) {
    const auto content = platform::read_file(kind_file).value_or("");
    const auto word = trim(content);
    return word == "registered-loose" ? ActiveInstallKind::registered : enum_from_id<ActiveInstallKind>(word);
}

Result<> write_active_install_kind(const Path& kind_file, std::string_view text) {
    if (!kind_file.has_parent_path())
        return fail("Codex 安装目录无效");
    TRY(explain(platform::create_folders(kind_file.parent_path()), "创建状态目录失败：{}"));
    return explain(write_file_atomic(kind_file, text), "记录 Codex 当前安装类型失败：{}");
}

} // namespace helmwise
