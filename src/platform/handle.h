#pragma once

#include <cstdint>
#include <utility>

namespace helmwise::platform {

/// A file descriptor, HANDLE or SOCKET. All three spell "none" as -1.
using NativeHandle = std::intptr_t;

void close_handle(NativeHandle handle);
void close_socket(NativeHandle socket);

template <void (*close)(NativeHandle)>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(NativeHandle handle) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, none)) {}
    UniqueHandle& operator=(UniqueHandle other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~UniqueHandle() {
        if (*this)
            close(handle_);
    }

    explicit operator bool() const { return handle_ != none; }
    NativeHandle get() const { return handle_; }

private:
    static constexpr NativeHandle none = -1;
    NativeHandle handle_ = none;
};

using Handle = UniqueHandle<close_handle>;
using SocketHandle = UniqueHandle<close_socket>;

} // namespace helmwise::platform
