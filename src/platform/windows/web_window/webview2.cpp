#include "platform/windows/web_window/webview2.h"

#include "base/version.h"
#include "platform/process.h"

namespace helmwise::platform::webview2 {
namespace {

using StartEnvironment = std::function<HRESULT(const wchar_t* data_folder, Completion<Environment>* done)>;

/// The library stays loaded until the process ends.
template <class Function>
Function* load_function(Path library, const char* name) {
    return find_export<Function>(
        LoadLibraryExW(library.make_preferred().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH), name);
}

/// Only the loader beside the executable: the library search path would offer anybody's.
StartEnvironment from_loader() {
    const auto program = process_image_path(current_process_id());
    if (!program)
        return nullptr;
    auto* create = load_function<HRESULT WINAPI(PCWSTR, PCWSTR, IUnknown*, IUnknown*)>(
        program->parent_path() / "WebView2Loader.dll", "CreateCoreWebView2EnvironmentWithOptions");
    if (!create)
        return nullptr;
    return [create](auto data_folder, auto done) { return create(nullptr, data_folder, nullptr, done); };
}

/// Does what the loader would. Microsoft does not document this way, so the loader is preferred where it is shipped.
StartEnvironment from_registry(HKEY hive) {
    constexpr auto key = LR"(Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})";
    const auto folder = to_path(registry_text(hive, key, L"EBWebView", RRF_SUBKEY_WOW6432KEY).value_or(""));
    if (!folder.is_absolute() || is_newer_version("86.0.616.0", to_text(folder.filename())))
        return nullptr;
    auto* create = load_function<HRESULT WINAPI(int, int, PCWSTR, IUnknown*, IUnknown*)>(
        folder / "EBWebView/x64/EmbeddedBrowserWebView.dll", "CreateWebViewEnvironmentWithOptionsInternal");
    if (!create)
        return nullptr;
    return [create](auto data_folder, auto done) {
        return create(/* check running instance */ 1, /* installed runtime */ 0, data_folder, nullptr, done);
    };
}

Result<StartEnvironment> find_runtime() {
    if (auto start = from_loader())
        return start;
    for (const HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
        if (auto start = from_registry(hive))
            return start;
    return fail("没有找到 Microsoft Edge WebView2 运行时。");
}

/// Starts the creation of an object and pumps messages until it has completed.
template <class T>
Result<ComPtr<T>> await(auto start) {
    const auto outcome = std::make_shared<std::optional<std::pair<HRESULT, ComPtr<T>>>>();
    const auto done = Completion<T>::create(T::completion_id,
                                            [outcome](HRESULT result, T* object) { outcome->emplace(result, object); });
    TRY(start(done.Get()));
    for (MSG message; !*outcome; DispatchMessageW(&message))
        if (GetMessageW(&message, nullptr, 0, 0) <= 0)
            return os_failure(ERROR_CANCELLED);
    const auto& [result, object] = **outcome;
    TRY(check_com(SUCCEEDED(result) && !object ? E_POINTER : result));
    return object;
}

} // namespace

Result<ComPtr<Environment>> create_environment(const Path& data_folder) {
    const auto start = TRY(find_runtime());
    const auto created = TRY(await<Environment>(
        [&](auto done) { return check_com(start(Path(data_folder).make_preferred().c_str(), done)); }));

    // Without the loader, what arrives need not be this very interface.
    IID id;
    IIDFromString(Environment::interface_id, &id);
    ComPtr<Environment> environment;
    TRY(check_com(created->QueryInterface(id, reinterpret_cast<void**>(environment.GetAddressOf()))));
    return environment;
}

Result<ComPtr<Controller>> create_controller(Environment& environment, HWND parent) {
    return await<Controller>([&](auto done) { return environment.start_controller(parent, done); });
}

} // namespace helmwise::platform::webview2
