#include "platform/windows/web_window/frameless_window.h"

#include <shellapi.h>

#include <algorithm>

namespace helmwise::platform {
namespace {

constexpr UINT keep_order = SWP_NOZORDER | SWP_NOACTIVATE;

/// The content has taken the place of the upper border and keeps the mouse to itself. So a strip that paints nothing
/// lies over it and plays that border.
LRESULT CALLBACK top_edge_procedure(HWND strip, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_NCHITTEST: return HTTOP;
    case WM_NCLBUTTONDOWN: return PostMessageW(GetParent(strip), message, wparam, lparam), 0;
    default: return DefWindowProcW(strip, message, wparam, lparam);
    }
}

HICON icon_from(std::string_view png) {
    constexpr DWORD format_version = 0x30000;
    return CreateIconFromResourceEx(reinterpret_cast<BYTE*>(const_cast<char*>(png.data())),
                                    static_cast<DWORD>(png.size()), TRUE, format_version, 0, 0, LR_DEFAULTCOLOR);
}

Result<HWND> create_window(WNDCLASSW window_class, std::string_view title, DWORD style, HWND parent, void* owner) {
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    TRY(check(RegisterClassW(&window_class) != 0));
    const HWND window = CreateWindowExW(0, window_class.lpszClassName, to_wide(title).c_str(), style, 0, 0, 0, 0,
                                        parent, nullptr, window_class.hInstance, owner);
    TRY(check(window != nullptr));
    return window;
}

MONITORINFO monitor_showing(const RECT& area) {
    MONITORINFO monitor{.cbSize = sizeof monitor};
    GetMonitorInfoW(MonitorFromRect(&area, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor;
}

/// Content that covers the whole screen is taken for a full-screen program's, over which no hidden taskbar comes out.
RECT clear_of_hidden_taskbar(const RECT& area) {
    const auto gap = [screen = monitor_showing(area).rcMonitor](UINT edge) {
        APPBARDATA bar{.cbSize = sizeof bar, .uEdge = edge, .rc = screen};
        return SHAppBarMessage(ABM_GETAUTOHIDEBAREX, &bar) ? 2 : 0;
    };
    return {area.left + gap(ABE_LEFT), area.top + gap(ABE_TOP), area.right - gap(ABE_RIGHT),
            area.bottom - gap(ABE_BOTTOM)};
}

} // namespace

FramelessWindow::~FramelessWindow() {
    DestroyWindow(window_);
}

Result<> FramelessWindow::create(const WindowOptions& options) {
    minimum_size_ = options.minimum_size;
    TRY(create_window({.lpfnWndProc = window_procedure,
                       .hIcon = icon_from(options.icon_png),
                       .hbrBackground = GetSysColorBrush(COLOR_WINDOW),
                       .lpszClassName = main_window_class},
                      options.title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, nullptr, this));
    top_edge_ = TRY(create_window({.lpfnWndProc = top_edge_procedure, .lpszClassName = L"HelmwiseTopEdge"}, "",
                                  WS_CHILD | WS_CLIPSIBLINGS, window_, nullptr));
    TRY(center(options.size));
    ShowWindow(window_, SW_SHOW);
    return {};
}

Result<> FramelessWindow::start_dragging() {
    // After a short click the page's request comes too late, and the window would stick to the pointer.
    if (GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) >= 0)
        return {};
    POINT pointer;
    TRY(check(GetCursorPos(&pointer)));
    ReleaseCapture();
    return check(PostMessageW(window_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(pointer.x, pointer.y)));
}

Result<> FramelessWindow::set_maximized(bool maximized) {
    ShowWindow(window_, maximized ? SW_MAXIMIZE : SW_RESTORE);
    return {};
}

Result<> FramelessWindow::minimize() {
    ShowWindow(window_, SW_MINIMIZE);
    return {};
}

Result<> FramelessWindow::close() {
    return check(PostMessageW(window_, WM_CLOSE, 0, 0));
}

Result<> FramelessWindow::set_minimum_size(Size size) {
    minimum_size_ = size;
    return {};
}

Result<> FramelessWindow::set_size(Size size) {
    if (!IsIconic(window_))
        return place({bounds().left, bounds().top}, size);

    const auto [width, height] = outer_size(size);
    WINDOWPLACEMENT placement{.length = sizeof placement};
    TRY(check(GetWindowPlacement(window_, &placement)));
    RECT& restored = placement.rcNormalPosition;
    restored = {restored.left, restored.top, restored.left + width, restored.top + height};
    placement.showCmd = SW_SHOWMINNOACTIVE;
    return check(SetWindowPlacement(window_, &placement));
}

void FramelessWindow::place_top_edge() {
    RECT content;
    GetClientRect(window_, &content);
    SetWindowPos(top_edge_, HWND_TOP, 0, 0, content.right, border() / 2,
                 SWP_NOACTIVATE | (is_maximized() ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
}

LRESULT FramelessWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_NCCALCSIZE: {
        RECT& area = *reinterpret_cast<RECT*>(lparam);
        const int inset = border();
        area = {area.left + inset, area.top, area.right - inset, area.bottom - inset};
        // A maximised window overhangs the screen by its border, at the top as well.
        if (is_maximized())
            area = clear_of_hidden_taskbar({area.left, area.top + inset, area.right, area.bottom});
        return 0;
    }
    case WM_GETMINMAXINFO: reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = outer_size(minimum_size_); return 0;
    case WM_DPICHANGED: {
        const auto [left, top, right, bottom] = *reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window_, nullptr, left, top, right - left, bottom - top, keep_order);
        return 0;
    }
    case WM_SIZE: place_top_edge(); return 0;
    default: return DefWindowProcW(window_, message, wparam, lparam);
    }
}

LRESULT FramelessWindow::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (message == WM_NCCREATE) {
        auto* created = static_cast<FramelessWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        created->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<FramelessWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->handle_message(message, wparam, lparam) : DefWindowProcW(window, message, wparam, lparam);
}

RECT FramelessWindow::bounds() const {
    RECT outer{};
    GetWindowRect(window_, &outer);
    return outer;
}

int FramelessWindow::border() const {
    const UINT dpi = GetDpiForWindow(window_);
    return GetSystemMetricsForDpi(SM_CXSIZEFRAME, dpi) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
}

POINT FramelessWindow::outer_size(Size content) const {
    const auto scaled = [&](int length) {
        return MulDiv(length, static_cast<int>(GetDpiForWindow(window_)), USER_DEFAULT_SCREEN_DPI);
    };
    return {scaled(content.width) + 2 * border(), scaled(content.height) + border()};
}

Result<> FramelessWindow::center(Size content) {
    const auto [left, top, right, bottom] = monitor_showing(bounds()).rcWork;
    const auto [width, height] = outer_size(content);
    return place({(left + right - width) / 2, (top + bottom - height) / 2}, content);
}

Result<> FramelessWindow::place(POINT corner, Size content) {
    const auto [left, top, right, bottom] = monitor_showing(bounds()).rcWork;
    const auto [width, height] = outer_size(content);
    // On a screen that is too low, the title bar is what has to stay in reach.
    const LONG x = std::max(left, std::min(corner.x, right - width));
    const LONG y = std::max(top, std::min(corner.y, bottom - height));
    return check(SetWindowPos(window_, nullptr, x, y, width, height, keep_order | SWP_FRAMECHANGED));
}

} // namespace helmwise::platform
