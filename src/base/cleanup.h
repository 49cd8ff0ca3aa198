#pragma once

#include <memory>
#include <utility>

namespace helmwise {

/// Runs an action at the end of the scope, unless dismissed.
template <class Action>
class [[nodiscard]] Cleanup {
public:
    explicit Cleanup(Action action) : action_(std::move(action)) {}
    Cleanup(const Cleanup&) = delete;
    ~Cleanup() {
        if (armed_)
            action_();
    }

    void dismiss() { armed_ = false; }

private:
    Action action_;
    bool armed_ = true;
};

template <auto release>
struct Releaser {
    void operator()(auto* object) const { release(object); }
};

/// An object of a C library with the function that frees it: `Owned<CURLU, curl_url_cleanup>`.
template <class T, auto release>
using Owned = std::unique_ptr<T, Releaser<release>>;

/// The one `T` of the process, made on first use and never destroyed, because tasks outlive `main`.
template <class T>
T& immortal() {
    static T* const object = new T();
    return *object;
}

} // namespace helmwise
