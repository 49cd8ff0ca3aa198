#pragma once

#include "base/cleanup.h"
#include "platform/windows/win32.h"

#include <eventtoken.h>
#include <objbase.h>
#include <wrl/client.h>

#include <atomic>
#include <functional>

// The little that we use of WebView2's COM interfaces, each method by its slot in the interface's table.
namespace helmwise::platform::webview2 {

using Microsoft::WRL::ComPtr;

inline Result<> check_com(HRESULT result) {
    if (FAILED(result))
        return os_failure(static_cast<DWORD>(result));
    return {};
}

/// An interface that the runtime implements.
class Interface : public IUnknown {
protected:
    template <int slot, class... Arguments>
    Result<> call(Arguments... arguments) {
        using Method = HRESULT(STDMETHODCALLTYPE*)(Interface*, Arguments...);
        return check_com((*reinterpret_cast<Method* const*>(this))[slot](this, arguments...));
    }

    /// For a method whose last parameter receives an object.
    template <int slot, class T>
    Result<ComPtr<T>> get(auto... arguments) {
        ComPtr<T> object;
        TRY(call<slot>(arguments..., object.GetAddressOf()));
        return object;
    }

    template <int slot>
    Result<std::string> get_text() {
        wchar_t* text = nullptr;
        TRY(call<slot>(&text));
        return from_wide(Owned<wchar_t, CoTaskMemFree>(text).get());
    }
};

/// An interface that we implement. All have the one method `Invoke`, and its arguments are only lent.
template <class First, class Second>
class Handler : public IUnknown {
public:
    using Function = std::function<void(First, Second)>;

    static ComPtr<Handler> create(const wchar_t* interface_id, Function function) {
        return new Handler(interface_id, std::move(function));
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        *object = id == IID_IUnknown || id == id_ ? this : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }

    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    virtual HRESULT STDMETHODCALLTYPE Invoke(First first, Second second) noexcept {
        function_(first, second);
        return S_OK;
    }

private:
    Handler(const wchar_t* interface_id, Function function) : function_(std::move(function)) {
        IIDFromString(interface_id, &id_);
    }
    // Last, so that its two slots follow those that the runtime knows.
    virtual ~Handler() = default;

    IID id_;
    Function function_;
    std::atomic<ULONG> references_ = 0;
};

template <class T>
using Completion = Handler<HRESULT, T*>;

struct Request : Interface {
    auto uri() { return get_text<3>(); }
};

struct Response : Interface {};

struct NavigationStarting : Interface {
    static constexpr int add_slot = 7;
    static constexpr auto handler_id = L"{9adbe429-f36d-432b-9ddc-f8881fbd76e3}";

    auto uri() { return get_text<3>(); }
    auto cancel() { return call<8>(TRUE); }
};

struct ProcessFailed : Interface {
    static constexpr int add_slot = 25;
    static constexpr auto handler_id = L"{79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1}";
    enum class Kind { browser_exited, renderer_exited };

    auto get_kind(Kind* kind) { return call<3>(kind); }
};

struct WebMessageReceived : Interface {
    static constexpr int add_slot = 34;
    static constexpr auto handler_id = L"{57213f19-00e6-49fa-8e07-898ea01ecbd2}";

    auto source() { return get_text<3>(); }
    /// Fails for a message that is no string.
    auto text() { return get_text<5>(); }
};

struct NewWindowRequested : Interface {
    static constexpr int add_slot = 44;
    static constexpr auto handler_id = L"{d4c185fe-c81c-4989-97af-2d3fa7ab5651}";

    auto mark_handled() { return call<6>(TRUE); }
};

struct WebResourceRequested : Interface {
    static constexpr int add_slot = 55;
    static constexpr auto handler_id = L"{ab00b74c-15f1-4646-80e8-e76341d25d71}";

    auto request() { return get<3, Request>(); }
    auto set_response(Response* response) { return call<5>(response); }
};

struct Settings : Interface {
    auto enable_status_bar(BOOL enabled) { return call<10>(enabled); }
    auto enable_developer_tools(BOOL enabled) { return call<12>(enabled); }
    auto enable_zoom_control(BOOL enabled) { return call<18>(enabled); }
};

struct View : Interface {
    auto settings() { return get<3, Settings>(); }
    auto navigate(std::string_view url) { return call<5>(to_wide(url).c_str()); }
    auto reload() { return call<31>(); }
    auto post_json(std::string_view json) { return call<32>(to_wide(json).c_str()); }
    auto intercept_requests(std::string_view pattern) { return call<57>(to_wide(pattern).c_str(), /* all kinds */ 0); }

    /// The listener stays until the controller is closed. Nobody is there to hear of its failures.
    template <class Event>
    Result<> listen(std::function<Result<>(Event&)> listener) {
        const auto handler = Handler<View*, Event*>::create(
            Event::handler_id, [listener](View*, Event* event) { std::ignore = listener(*event); });
        EventRegistrationToken token;
        return call<Event::add_slot>(handler.Get(), &token);
    }
};

struct Controller : Interface {
    static constexpr auto completion_id = L"{6c4819f3-c9b7-4260-8127-c9f5bde7f68c}";

    auto set_visible(BOOL visible) { return call<4>(visible); }
    auto set_bounds(RECT bounds) { return call<6>(bounds); }
    auto take_focus() { return call<12>(/* programmatic */ 0); }
    auto notify_parent_moved() { return call<23>(); }
    auto close() { return call<24>(); }
    auto view() { return get<25, View>(); }
};

struct Environment : Interface {
    static constexpr auto interface_id = L"{b96d755e-0319-4e92-a296-23436f46a1fc}";
    static constexpr auto completion_id = L"{4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d}";

    auto start_controller(HWND parent, Completion<Controller>* done) { return call<3>(parent, done); }
    auto create_response(IStream* body, int status, const wchar_t* reason, std::string_view headers) {
        return get<4, Response>(body, status, reason, to_wide(headers).c_str());
    }
};

/// Both pump the thread's messages until the runtime has answered, so neither may be called from a handler.
Result<ComPtr<Environment>> create_environment(const Path& data_folder);
Result<ComPtr<Controller>> create_controller(Environment& environment, HWND parent);

} // namespace helmwise::platform::webview2
