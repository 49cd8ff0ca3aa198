/*
 * Takes the place of a real window by turning each action into a short text for act, which
 * succeeds and drops it. A subclass need override only act to record or refuse actions; a size of
 * 800 by 600 reaches it as "size 800x600".
 */
#pragma once

#include "platform/web_window.h"

namespace helmwise::test {

/// Accepts every action and does nothing.
class IdleWindow : public platform::Window {
public:
    Result<> start_dragging() override { return act("drag"); }
    // Stays false even after set_maximized(true) has succeeded.
    bool is_maximized() const override { return false; }
    Result<> set_maximized(bool maximized) override { return act(maximized ? "maximize" : "restore"); }
    Result<> minimize() override { return act("minimize"); }
    Result<> close() override { return act("close"); }
    Result<> set_minimum_size(platform::Size size) override { return act("minimum " + text_of(size)); }
    Result<> set_size(platform::Size size) override { return act("size " + text_of(size)); }

protected:
    virtual Result<> act(std::string) { return {}; }

private:
    static std::string text_of(platform::Size size) { return fmt::format("{}x{}", size.width, size.height); }
};

} // namespace helmwise::test
