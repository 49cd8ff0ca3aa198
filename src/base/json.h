#pragma once

#include "base/result.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace helmwise {

/// A JSON value as it was written: an object keeps its members in order, repeated keys included, so that a
/// record can refuse them and a file of the user's keeps its shape. For typed access see record.h.
class Json {
public:
    using Array = std::vector<Json>;
    using Member = std::pair<std::string, Json>;
    using Object = std::vector<Member>;
    /// An integer is `std::int64_t` only when it is negative.
    using Value = std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object>;

    Json() = default;
    Json(std::nullptr_t) {}
    Json(std::same_as<bool> auto flag) : value_(flag) {}
    Json(std::floating_point auto number) : value_(double{number}) {}
    template <std::integral Integer>
        requires(!std::same_as<Integer, bool>)
    Json(Integer number) {
        if (std::cmp_less(number, 0))
            value_ = static_cast<std::int64_t>(number);
        else
            value_ = static_cast<std::uint64_t>(number);
    }
    Json(const char* text);
    Json(std::string_view text);
    Json(std::string text);
    Json(Array elements);
    Json(Object members);

    Json(const Json&);
    Json(Json&&) noexcept;
    Json& operator=(Json) noexcept;
    ~Json();

    /// Exactly one value, nested at most 128 deep, without a byte-order mark. An error never quotes the text,
    /// which may hold a key.
    static Result<Json> parse(std::string_view text);
    /// Takes one value off the start of a text that may go on with anything. A failure leaves the text as it was.
    static Result<Json> take(std::string_view& text);

    std::string compact() const;
    /// Two spaces a level, no final line break.
    std::string pretty() const;
    /// With the keys of every object in ascending byte order; of a repeated key the last value stays.
    Json sorted() const;

    const Value& value() const { return value_; }
    bool is_null() const { return value_.index() == 0; }
    /// Each of these is null, or empty, for a value of another type.
    const std::string* text() const { return std::get_if<std::string>(&value_); }
    const Array* array() const { return std::get_if<Array>(&value_); }
    Array* array() { return std::get_if<Array>(&value_); }
    const Object* object() const { return std::get_if<Object>(&value_); }
    Object* object() { return std::get_if<Object>(&value_); }
    std::optional<double> number() const;

    /// The last member with that key; null when there is none or this is no object.
    const Json* find(std::string_view key) const;
    Json* find(std::string_view key);
    /// Like `find`, with JSON's null for what is not there, so that lookups chain: `reply["error"]["message"]`.
    const Json& operator[](std::string_view key) const;
    /// Replaces the member where it stands, or appends it. What is no object becomes one.
    Json& set(std::string_view key, Json member);
    /// Whether there was such a member.
    bool erase(std::string_view key);

    /// The order of members counts.
    bool operator==(const Json&) const;

private:
    Value value_;
};

} // namespace helmwise
