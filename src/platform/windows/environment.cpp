#include "platform/environment.h"

#include "base/cleanup.h"
#include "platform/windows/win32.h"

namespace helmwise::platform {
namespace {

IoResult<> check_registry(LSTATUS status) {
    if (status != ERROR_SUCCESS)
        return os_failure(status);
    return {};
}

/// Explorer hears this and gives the new environment to the programs that it starts.
void announce_environment_change() {
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"), SMTO_ABORTIFHUNG,
                        2000, nullptr);
}

} // namespace

std::optional<Path> environment_path(std::string_view name) {
    const auto wide_name = to_wide(name);
    std::wstring value;
    while (true) {
        SetLastError(ERROR_SUCCESS);
        const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (size == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
            return std::nullopt;
        const bool fitted = size <= value.size();
        value.resize(size);
        if (fitted)
            return value;
    }
}

std::optional<std::string> environment_text(std::string_view name) {
    if (const auto value = environment_path(name); value && to_wide(to_text(*value)) == value->native())
        return to_text(*value);
    return std::nullopt;
}

void forget_environment_variable(std::string_view name) {
    SetEnvironmentVariableW(to_wide(name).c_str(), nullptr);
}

bool environment_names_ignore_case() {
    return true;
}

// Codex asks for the known folder, which the variable names, and falls back to the usual place.
Path codex_machine_folder() {
    auto folder = environment_path("ProgramData").value_or("");
    if (!folder.is_absolute())
        folder = L"C:\\ProgramData";
    return folder / "OpenAI" / "Codex";
}

bool codex_reads_managed_config() {
    return false;
}

Path temporary_folder() {
    wchar_t folder[MAX_PATH + 2];
    return Path(std::wstring_view(folder, GetTempPathW(std::size(folder), folder))).parent_path();
}

struct UserEnvironment::Store {
    Owned<HKEY__, RegCloseKey> key;
};

std::optional<Path> user_environment_folder() {
    return std::nullopt;
}

IoResult<UserEnvironment> UserEnvironment::open() {
    HKEY key = nullptr;
    TRY(check_registry(RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0,
                                       KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr)));
    auto store = std::make_shared<Store>();
    store->key.reset(key);
    return UserEnvironment(std::move(store));
}

IoResult<std::optional<std::string>> UserEnvironment::get(std::string_view name) const {
    auto value = registry_text(store_->key.get(), nullptr, to_wide(name).c_str());
    if (!value && value.error().is_not_found())
        return std::nullopt;
    return TRY(std::move(value));
}

IoResult<> UserEnvironment::set(std::string_view name, std::string_view value) {
    const auto text = to_wide(value);
    TRY(check_registry(RegSetValueExW(store_->key.get(), to_wide(name).c_str(), 0, REG_SZ,
                                      reinterpret_cast<const BYTE*>(text.c_str()),
                                      static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)))));
    announce_environment_change();
    return {};
}

IoResult<> UserEnvironment::remove(std::string_view name) {
    const LSTATUS status = RegDeleteValueW(store_->key.get(), to_wide(name).c_str());
    if (status == ERROR_FILE_NOT_FOUND)
        return {};
    TRY(check_registry(status));
    announce_environment_change();
    return {};
}

std::optional<InternetProxySettings> internet_proxy_settings() {
    constexpr auto settings = LR"(Software\Microsoft\Windows\CurrentVersion\Internet Settings)";
    DWORD enabled = 0;
    DWORD size = sizeof enabled;
    RegGetValueW(HKEY_CURRENT_USER, settings, L"ProxyEnable", RRF_RT_REG_DWORD, nullptr, &enabled, &size);
    if (!enabled)
        return std::nullopt;
    return InternetProxySettings{registry_text(HKEY_CURRENT_USER, settings, L"ProxyServer").value_or(""),
                                 registry_text(HKEY_CURRENT_USER, settings, L"ProxyOverride").value_or("")};
}

} // namespace helmwise::platform
