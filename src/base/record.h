#pragma once

#include "base/json.h"
#include "base/path.h"
#include "base/result.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// The one strict reader and the one writer of typed JSON. A record lists its fields once, in the order written:
//
//     struct Account {
//         std::string id;
//         std::string channel = "shop";
//         std::optional<std::string> plan;
//
//         void describe(Fields& fields) {
//             fields.required("id", id);
//             fields.defaulted("channel", channel);
//             fields.optional("planType", plan, left_out);
//         }
//     };
//
// An enumeration lists its ids in a function `enum_ids` beside it; see client_kind.h.
namespace helmwise {

class Fields;

template <class T>
concept Record = requires(T& record, Fields& fields) { record.describe(fields); };

template <class T>
concept NamedEnum = requires(T value) { enum_ids(value); };

template <NamedEnum Enum>
constexpr std::string_view id_of(Enum value) {
    return enum_ids(value)[static_cast<std::size_t>(value)];
}

template <NamedEnum Enum>
constexpr std::optional<Enum> enum_from_id(std::string_view id) {
    constexpr auto ids = enum_ids(Enum{});
    const auto found = std::ranges::find(ids, id);
    return found == ids.end() ? std::nullopt : std::optional(static_cast<Enum>(found - ids.begin()));
}

/// Reads a record, an enumeration, a scalar, a free-form `Json` (which comes out sorted), or a vector or an
/// optional of those. Errors name keys, never the value of a text, which may be a secret.
template <class T>
Result<T> from_json(const Json& json);

template <class T>
Json to_json(const T& value);

template <class T>
Result<T> parse_json(std::string_view text) {
    return from_json<T>(TRY(Json::parse(text)));
}

/// How an empty optional is written.
enum class WhenAbsent { as_null, left_out };
using enum WhenAbsent;

/// The fields of one record. Unknown keys are skipped and a field given twice is refused. An array of the values
/// in order is read as well; only defaulted fields may be left off its end.
class Fields {
public:
    /// A missing key is an error.
    template <class T>
    void required(std::string_view key, T& member) {
        add(key, member, Presence::required, as_null);
    }

    /// A missing key leaves the member's initial value.
    template <class T>
    void defaulted(std::string_view key, T& member, WhenAbsent when_absent = as_null) {
        add(key, member, Presence::defaulted, when_absent);
    }

    /// A missing key and null both mean absent.
    template <class T>
    void optional(std::string_view key, std::optional<T>& member, WhenAbsent when_absent = as_null) {
        add(key, member, Presence::optional, when_absent);
    }

    /// Has the field listed last written under another key than the one it is read under.
    void written_as(std::string_view key);

    /// Makes a key that is not listed an error.
    void refuse_unknown_keys() { refuses_unknown_keys_ = true; }

    Result<> read(const Json& json) const;
    Json write() const;

private:
    enum class Presence { required, defaulted, optional };

    struct Field {
        std::string_view key;
        Presence presence;
        WhenAbsent when_absent;
        void* member;
        Result<> (*read_member)(const Json&, void*);
        Json (*write_member)(const void*);
        std::string_view written_key = key;

        Result<> read(const Json& json) const;
    };

    template <class T>
    static Result<> read_member(const Json& json, void* member) {
        *static_cast<T*>(member) = TRY(from_json<T>(json));
        return {};
    }

    template <class T>
    static Json write_member(const void* member) {
        return to_json(*static_cast<const T*>(member));
    }

    template <class T>
    void add(std::string_view key, T& member, Presence presence, WhenAbsent when_absent) {
        add({key, presence, when_absent, &member, read_member<T>, write_member<T>});
    }

    void add(const Field& field);
    Result<> read_object(const Json::Object& members) const;
    Result<> read_array(const Json::Array& elements) const;

    std::vector<Field> fields_;
    bool refuses_unknown_keys_ = false;
};

namespace detail {

template <class T, template <class...> class Template>
constexpr bool is_a = false;
template <template <class...> class Template, class... Args>
constexpr bool is_a<Template<Args...>, Template> = true;

std::unexpected<std::string> wrong_type(const Json& json, std::string_view expected);
Result<std::size_t> read_enum_index(const Json& json, std::span<const std::string_view> ids);

template <std::integral Integer>
Result<Integer> read_integer(const Json& json) {
    const auto narrow = [](auto number) -> Result<Integer> {
        if (!std::in_range<Integer>(number))
            return fail("整数 {} 超出范围", number);
        return static_cast<Integer>(number);
    };
    if (const auto* natural = std::get_if<std::uint64_t>(&json.value()))
        return narrow(*natural);
    if (const auto* negative = std::get_if<std::int64_t>(&json.value()))
        return narrow(*negative);
    return wrong_type(json, "整数");
}

} // namespace detail

template <class T>
Result<T> from_json(const Json& json) {
    if constexpr (Record<T>) {
        T record{};
        Fields fields;
        record.describe(fields);
        TRY(fields.read(json));
        return record;
    } else if constexpr (NamedEnum<T>) {
        return static_cast<T>(TRY(detail::read_enum_index(json, enum_ids(T{}))));
    } else if constexpr (detail::is_a<T, std::optional>) {
        if (json.is_null())
            return T();
        return T(TRY(from_json<typename T::value_type>(json)));
    } else if constexpr (detail::is_a<T, std::vector>) {
        if (!json.array())
            return detail::wrong_type(json, "数组");
        T elements;
        for (const auto& element : *json.array())
            elements.push_back(TRY(from_json<typename T::value_type>(element)));
        return elements;
    } else if constexpr (std::same_as<T, Json>) {
        return json.sorted();
    } else if constexpr (std::same_as<T, Path>) {
        return to_path(TRY(from_json<std::string>(json)));
    } else if constexpr (std::same_as<T, std::string> || std::same_as<T, bool>) {
        if (const auto* value = std::get_if<T>(&json.value()))
            return *value;
        return detail::wrong_type(json, std::same_as<T, bool> ? "布尔值" : "字符串");
    } else if constexpr (std::same_as<T, double>) {
        if (const auto number = json.number())
            return *number;
        return detail::wrong_type(json, "数字");
    } else {
        return detail::read_integer<T>(json);
    }
}

template <class T>
Json to_json(const T& value) {
    if constexpr (Record<T>) {
        Fields fields;
        const_cast<T&>(value).describe(fields); // Writing only looks at the members.
        return fields.write();
    } else if constexpr (NamedEnum<T>) {
        return id_of(value);
    } else if constexpr (detail::is_a<T, std::optional>) {
        return value ? to_json(*value) : Json();
    } else if constexpr (detail::is_a<T, std::vector>) {
        Json::Array elements;
        for (const auto& element : value)
            elements.push_back(to_json(element));
        return elements;
    } else if constexpr (std::same_as<T, Path>) {
        return to_text(value);
    } else {
        return value;
    }
}

} // namespace helmwise
