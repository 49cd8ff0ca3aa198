#pragma once

#include <fmt/format.h>

#include <concepts>
#include <expected>
#include <string>
#include <tuple>
#include <utility>

namespace helmwise {

/// What every fallible function returns. The error is the user's message, or a `Failure` that carries one.
/// To drop a result on purpose, assign it to `std::ignore`.
template <class T = void, class E = std::string>
struct [[nodiscard]] Result : std::expected<T, E> {
    using std::expected<T, E>::expected;

    /// To a plainer error. Where the value is a bool, `std::expected` would take "it succeeded" for the value.
    template <std::convertible_to<E> Other>
        requires(!std::is_void_v<T> && !std::same_as<Other, E>)
    Result(Result<T, Other> other)
        : Result(other ? Result(std::in_place, *std::move(other)) : Result(std::unexpect, std::move(other).error())) {}

    /// For the same reason, nothing else becomes a result of bool.
    template <class Value, class Other>
        requires(std::same_as<T, bool> && !std::same_as<Value, bool>)
    Result(Result<Value, Other>) = delete;
};

/// Base of the errors that tell their caller more than a message. They decay to it on the way up.
struct Failure {
    std::string message;

    operator std::string() const { return message; }
};

/// `return fail("没有找到 {}。", name);`
template <class... Args>
[[nodiscard]] std::unexpected<std::string> fail(fmt::format_string<Args...> message, Args&&... args) {
    return std::unexpected(fmt::format(message, std::forward<Args>(args)...));
}

/// Puts a sentence around the cause of a failure, which fills the last placeholder:
/// `TRY(explain(remove_file(path), "删除 {} 失败：{}", path));`
template <class T, class E, class... Args>
Result<T> explain(Result<T, E> result, fmt::format_string<const Args&..., const std::string&> sentence,
                  const Args&... args) {
    if (result)
        return result;
    const std::string cause = std::move(result).error();
    return std::unexpected(fmt::format(sentence, args..., cause));
}

} // namespace helmwise

/// Yields the value of a `Result`, or returns its error from the enclosing function.
/// Keep it out of a braced initializer: on that return GCC does not destroy the members made before it.
#define TRY(...) HELMWISE_TRY(HELMWISE_JOIN(tried_, __COUNTER__), __VA_ARGS__)

#define HELMWISE_TRY(result, ...)                                                                                      \
    ({                                                                                                                 \
        auto result = (__VA_ARGS__);                                                                                   \
        if (!result) [[unlikely]]                                                                                      \
            return std::unexpected(std::move(result).error());                                                         \
        *std::move(result);                                                                                            \
    })
#define HELMWISE_JOIN(a, b) HELMWISE_PASTE(a, b)
#define HELMWISE_PASTE(a, b) a##b

template <std::derived_from<helmwise::Failure> E>
struct fmt::formatter<E> : formatter<string_view> {
    auto format(const E& failure, format_context& context) const {
        return formatter<string_view>::format(failure.message, context);
    }
};
