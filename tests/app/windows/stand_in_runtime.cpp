// Plays WebView2, as its loader or as its runtime, together with the page in it. Its interfaces are bare tables of
// functions that share no declaration with the program, so a wrong slot on either side ends the process.
//
// In the user-data folder it carries out the file "order", and adds a line to "log" for all that happens to it.
#include "base/text.h"
#include "platform/files.h"
#include "platform/windows/win32.h"

#include <objbase.h>

#include <array>
#include <map>

namespace helmwise::test {
namespace {

using namespace platform;

struct Object;
using Self = Object*;

// Has the memory layout of a COM object: the caller reads a pointer to a function table from its
// first bytes. So the table pointer must stay the first member, and an object must not be copied,
// as the copy would still point at the slots of the old one.
struct Object {
    Object() {
        // A slot that nobody has filled ends the process with code 99, so a call to an unexpected
        // method cannot go unnoticed.
        slots.fill(reinterpret_cast<void*>(+[] { ExitProcess(99); }));
        // Answers a request for any interface with the object itself. The reference counts below
        // are constants because the objects are globals and are never freed.
        on(0, [](Self self, const IID*, Self* same) { return *same = self, S_OK; });
        on(1, [](Self) { return 1; });
        on(2, [](Self) { return 1; });
    }

    // The plus turns a lambda into a plain function pointer, which works only without captures.
    // That is why the handlers keep their state in globals.
    Object& on(int slot, auto method) { return slots.at(slot) = reinterpret_cast<void*>(+method), *this; }

    void** table = slots.data();
    std::array<void*, 61> slots;
};

Path folder;
/// Runs from the first navigation until the view is closed, after which no handler may be called.
UINT_PTR order_timer;
/// Of the event being raised.
std::string event_url, event_text;
/// By the slot that added them.
std::map<int, IUnknown*> handlers;
Object environment, controller, view, settings, request, response;
Object navigation, process_failure, web_message, new_window, resource_request;

template <class... Args>
HRESULT note(fmt::format_string<Args...> line, Args&&... args) {
    // The file is opened anew for each line, so lines of an earlier start in the same folder are
    // kept.
    std::ignore =
        File::open(folder / "log", File::Mode::append)->write(fmt::format(line, std::forward<Args>(args)...) + "\n");
    return S_OK;
}

// By COM's rule the receiver frees the text with CoTaskMemFree, so it must come from the matching
// allocator. The extra element is for the terminator: "ab" takes three.
HRESULT hand_out(std::string_view text, wchar_t** result) {
    const auto wide = to_wide(text);
    *result = wcscpy(static_cast<wchar_t*>(CoTaskMemAlloc((wide.size() + 1) * sizeof(wchar_t))), wide.c_str());
    return S_OK;
}

/// Takes a reference, by asking for the interface that the handler should have.
IUnknown* keep(IUnknown* handler, const wchar_t* interface_id) {
    IID id;
    IIDFromString(interface_id, &id);
    // Stays null when the handler does not know the interface, so a wrong id shows up as a crash
    // on first use.
    void* kept = nullptr;
    handler->QueryInterface(id, &kept);
    return static_cast<IUnknown*>(kept);
}

// A handler's own method follows the three of IUnknown, hence slot 3. The cast goes from the
// handler to its table and from there to the function.
template <class First>
void invoke(IUnknown* handler, First first, Self second) {
    (*reinterpret_cast<HRESULT (***)(IUnknown*, First, Self)>(handler))[3](handler, first, second);
}

// Reports completion from a timer, after the creating call has returned, as the real runtime does.
// The thread must therefore be running a message loop.
HRESULT complete_later(IUnknown* handler, Object& result) {
    static std::pair<IUnknown*, Self> pending;
    pending = {handler, &result};
    SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR timer, DWORD) {
        // A timer keeps firing until it is killed, and this one must call the handler once.
        KillTimer(nullptr, timer);
        invoke(pending.first, S_OK, pending.second);
        pending.first->Release();
    });
    return S_OK;
}

/// "<event> <url> <text>"
void CALLBACK follow_order(HWND, UINT, UINT_PTR, DWORD) {
    // Leads from an event's name to the slot where the program registered its handler and to the
    // object passed as the event's arguments.
    static const std::map<std::string_view, std::pair<int, Self>> events = {
        {"navigate", {7, &navigation}}, {"crash", {25, &process_failure}}, {"post", {34, &web_message}},
        {"open", {44, &new_window}},    {"get", {55, &resource_request}},
    };
    const auto order = read_file(folder / "order");
    // The order is removed before it is carried out, so the next tick cannot repeat it. If it
    // cannot be removed yet, nothing happens and a later tick tries again.
    if (!order || !remove_file(folder / "order"))
        return;
    const auto [name, rest] = split_once(*order, " ").value();
    // "post u hi there" gives the url "u" and the text "hi there"; "crash 1" gives "1" and an
    // empty text.
    std::tie(event_url, event_text) = split_once(rest, " ").value_or(std::pair(rest, ""));
    const auto [slot, arguments] = events.at(name);
    invoke(handlers.at(slot), &view, arguments);
}

// The slot is a template argument because the stored lambda cannot capture. Each slot thus gets
// its own function and its own static interface id.
template <int slot>
void accept_handlers(const wchar_t* interface_id) {
    static const wchar_t* const id = interface_id;
    view.on(slot, [](Self, IUnknown* handler, std::int64_t*) { return handlers[slot] = keep(handler, id), S_OK; });
}

void build_objects() {
    environment
        .on(3,
            [](Self, HWND, IUnknown* done) {
                return complete_later(keep(done, L"{6c4819f3-c9b7-4260-8127-c9f5bde7f68c}"), controller);
            })
        .on(4, [](Self, IStream* body, int status, LPCWSTR, LPCWSTR headers, Self* result) {
            // Reads at most 15 bytes, which leaves a zero at the end: "<!doctype html><p>" is kept
            // as "<!doctype html>". The summary waits in the event's text until the program sets
            // the response on the request, and is logged then.
            char start[16] = {};
            body->Read(start, sizeof start - 1, nullptr);
            event_text = fmt::format("{} {} {}", status, start, from_wide(headers));
            return *result = &response, S_OK;
        });
    // Closing the view stops the order timer before it is logged, so no event is raised after that
    // line.
    controller.on(4, [](Self, BOOL visible) { return note("visible {}", visible); })
        .on(6, [](Self, RECT bounds) { return note("bounds {}x{}", bounds.right, bounds.bottom); })
        .on(12, [](Self, int) { return S_OK; })
        .on(23, [](Self) { return S_OK; })
        .on(24, [](Self) { return KillTimer(nullptr, order_timer), note("closed"); })
        .on(25, [](Self, Self* result) { return *result = &view, S_OK; });
    view.on(3, [](Self, Self* result) { return *result = &settings, S_OK; })
        .on(5,
            [](Self, LPCWSTR url) {
                order_timer = SetTimer(nullptr, 0, 10, follow_order);
                return note("load {}", from_wide(url));
            })
        .on(31, [](Self) { return note("reload"); })
        .on(32, [](Self, LPCWSTR json) { return note("{}", from_wide(json)); })
        .on(57, [](Self, LPCWSTR pattern, int kinds) { return note("filter {} {}", from_wide(pattern), kinds); });
    settings.on(10, [](Self, BOOL) { return S_OK; })
        .on(12, [](Self, BOOL enabled) { return note("developer tools {}", enabled); })
        .on(18, [](Self, BOOL) { return S_OK; });

    accept_handlers<7>(L"{9adbe429-f36d-432b-9ddc-f8881fbd76e3}");
    accept_handlers<25>(L"{79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1}");
    accept_handlers<34>(L"{57213f19-00e6-49fa-8e07-898ea01ecbd2}");
    accept_handlers<44>(L"{d4c185fe-c81c-4989-97af-2d3fa7ab5651}");
    accept_handlers<55>(L"{ab00b74c-15f1-4646-80e8-e76341d25d71}");

    for (const Self object : {&request, &navigation, &web_message})
        object->on(3, [](Self, wchar_t** url) { return hand_out(event_url, url); });
    navigation.on(8, [](Self, BOOL cancel) { return note("cancel {} {}", cancel, event_url); });
    // For a crash the url's place in the order holds the kind of failure as a number.
    process_failure.on(3, [](Self, int* kind) { return *kind = std::stoi(event_url), S_OK; });
    // An order without text plays a page message that is not a string, for which the real method
    // fails in the same way.
    web_message.on(5,
                   [](Self, wchar_t** text) { return event_text.empty() ? E_INVALIDARG : hand_out(event_text, text); });
    new_window.on(6, [](Self, BOOL handled) { return note("new window handled {}", handled); });
    resource_request.on(3, [](Self, Self* result) { return *result = &request, S_OK; }).on(5, [](Self, Self) {
        return note("{}", event_text);
    });
}

HRESULT start(std::string_view role, PCWSTR data_folder, IUnknown* done) {
    // The folder has to be set and created before the first log line, and the objects built before
    // the program is handed the environment.
    folder = data_folder;
    std::ignore = create_folders(folder);
    note("started as {}", role);
    build_objects();
    return complete_later(keep(done, L"{4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d}"), environment);
}

} // namespace
} // namespace helmwise::test

extern "C" {

// The data folder is the second argument here and the third in the export below. The role written
// to the log tells by which of the two the program came in.
__declspec(dllexport) HRESULT CreateCoreWebView2EnvironmentWithOptions(PCWSTR, PCWSTR folder, void*, IUnknown* done) {
    return helmwise::test::start("loader", folder, done);
}

__declspec(dllexport) HRESULT CreateWebViewEnvironmentWithOptionsInternal(int, int, PCWSTR folder, void*,
                                                                          IUnknown* done) {
    return helmwise::test::start("runtime", folder, done);
}
}
