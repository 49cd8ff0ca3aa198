#pragma once

#include "platform/web_window.h"
#include "platform/windows/win32.h"

namespace helmwise::platform {

/// The native half of the web window: an ordinary overlapped window, for the sake of its shadow, snapping and
/// invisible resize borders, whose content has grown over the title bar.
class FramelessWindow : public WebWindow {
public:
    ~FramelessWindow() override;

    Result<> start_dragging() override;
    bool is_maximized() const override { return IsZoomed(window_); }
    Result<> set_maximized(bool maximized) override;
    Result<> minimize() override;
    Result<> close() override;
    Result<> set_minimum_size(Size size) override;
    Result<> set_size(Size size) override;

protected:
    Result<> create(const WindowOptions& options);
    HWND handle() const { return window_; }
    /// Call after adding content, which would otherwise cover the upper resize edge.
    void place_top_edge();
    virtual LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);

private:
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

    RECT bounds() const;
    int border() const;
    POINT outer_size(Size content) const;
    Result<> center(Size content);
    /// As near to that upper left corner as keeps the window on its screen.
    Result<> place(POINT corner, Size content);

    HWND window_ = nullptr;
    HWND top_edge_ = nullptr;
    Size minimum_size_{};
};

} // namespace helmwise::platform
