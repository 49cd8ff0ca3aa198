#include "platform/environment.h"

#include "base/cleanup.h"
#include "base/text.h"
#include "base/time.h"
#include "platform/files.h"
#include "platform/linux/posix.h"
#include "platform/process.h"

#include <cstdlib>

namespace helmwise::platform {
namespace {

/// Within quotes a backslash escapes; "$$" then keeps the session manager from expanding a variable.
std::string escape(std::string_view value) {
    return replace_all(replace_all(replace_all(value, "\\", "\\\\"), "\"", "\\\""), "$", "$$");
}

std::string unescape(std::string_view text) {
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((text[i] == '\\' || text[i] == '$') && i + 1 < text.size())
            ++i;
        value += text[i];
    }
    return value;
}

} // namespace

std::optional<Path> environment_path(std::string_view name) {
    if (const char* value = std::getenv(std::string(name).c_str()))
        return value;
    return std::nullopt;
}

std::optional<std::string> environment_text(std::string_view name) {
    if (const auto value = environment_path(name); value && is_valid_utf8(value->native()))
        return value->native();
    return std::nullopt;
}

void forget_environment_variable(std::string_view name) {
    unsetenv(std::string(name).c_str());
}

bool environment_names_ignore_case() {
    return false;
}

Path codex_machine_folder() {
    return "/etc/codex";
}

bool codex_reads_managed_config() {
    return true;
}

Path temporary_folder() {
    const auto folder = environment_path("TMPDIR");
    return folder && !folder->empty() ? *folder : "/tmp";
}

/// Each variable has a file of its own, so no file of the user's is ever edited.
struct UserEnvironment::Store {
    Path folder;

    Path file_for(std::string_view name) const { return folder / fmt::format("90-helmwise-{}.conf", name); }
};

std::optional<Path> user_environment_folder() {
    return environment_path("HOME").transform([](const Path& home) { return home / ".config" / "environment.d"; });
}

IoResult<UserEnvironment> UserEnvironment::open() {
    auto folder = user_environment_folder();
    if (!folder)
        return os_failure(ENOENT);
    return UserEnvironment(std::make_shared<Store>(Store{std::move(*folder)}));
}

IoResult<std::optional<std::string>> UserEnvironment::get(std::string_view name) const {
    auto read = read_file(store_->file_for(name));
    if (!read && read.error().is_not_found())
        return std::nullopt;
    const auto line = TRY(std::move(read));
    const auto first = line.find('"');
    const auto last = line.rfind('"');
    if (first == last)
        return std::nullopt;
    return unescape(line.substr(first + 1, last - first - 1));
}

IoResult<> UserEnvironment::set(std::string_view name, std::string_view value) {
    TRY(create_folders(store_->folder));
    // Not a ".conf" file, so that nobody reads it before it is complete.
    const auto draft = Path(store_->file_for(name)) +=
        fmt::format(".zarv-tmp-{}-{}", unix_nanoseconds(), current_process_id());
    auto file = TRY(File::open(draft, File::Mode::create_new));
    const Cleanup discard([&] { std::ignore = remove_file(draft); });
    TRY(file.write(fmt::format("{}=\"{}\"\n", name, escape(value))));
    TRY(file.flush_to_disk());
    return rename_path(draft, store_->file_for(name));
}

IoResult<> UserEnvironment::remove(std::string_view name) {
    return remove_tree(store_->file_for(name));
}

std::optional<InternetProxySettings> internet_proxy_settings() {
    return std::nullopt;
}

} // namespace helmwise::platform
