#include "base/record.h"

namespace helmwise {

void Fields::add(const Field& field) {
    fields_.push_back(field);
}

void Fields::written_as(std::string_view key) {
    fields_.back().written_key = key;
}

Result<> Fields::Field::read(const Json& json) const {
    return explain(read_member(json, member), "字段 {}：{}", key);
}

Result<> Fields::read(const Json& json) const {
    if (const auto* members = json.object())
        return read_object(*members);
    if (const auto* elements = json.array())
        return read_array(*elements);
    return detail::wrong_type(json, "对象");
}

Result<> Fields::read_object(const Json::Object& members) const {
    for (const auto& [key, value] : members)
        if (refuses_unknown_keys_ && std::ranges::find(fields_, key, &Field::key) == fields_.end())
            return fail("未知的字段 {}", key);
    for (const auto& field : fields_) {
        const auto count = std::ranges::count(members, field.key, &Json::Member::first);
        if (count > 1)
            return fail("字段 {} 重复", field.key);
        if (count == 1)
            TRY(field.read(std::ranges::find(members, field.key, &Json::Member::first)->second));
        else if (field.presence == Presence::required)
            return fail("缺少字段 {}", field.key);
    }
    return {};
}

Result<> Fields::read_array(const Json::Array& elements) const {
    for (std::size_t i = 0; i < std::max(fields_.size(), elements.size()); ++i) {
        if (i >= fields_.size() || (i >= elements.size() && fields_[i].presence != Presence::defaulted))
            return fail("数组应有 {} 个元素，实际有 {} 个", fields_.size(), elements.size());
        if (i < elements.size())
            TRY(fields_[i].read(elements[i]));
    }
    return {};
}

Json Fields::write() const {
    Json::Object members;
    for (const auto& field : fields_)
        if (auto value = field.write_member(field.member); !value.is_null() || field.when_absent == as_null)
            members.emplace_back(field.written_key, std::move(value));
    return members;
}

std::unexpected<std::string> detail::wrong_type(const Json& json, std::string_view expected) {
    constexpr std::array<std::string_view, std::variant_size_v<Json::Value>> names{"空值", "布尔值", "整数", "整数",
                                                                                   "小数", "字符串", "数组", "对象"};
    return fail("应为{}，实际为{}", expected, names[json.value().index()]);
}

Result<std::size_t> detail::read_enum_index(const Json& json, std::span<const std::string_view> ids) {
    // Beside "id", the form {"id": null} is accepted.
    const auto* id = json.text();
    if (const auto* members = json.object()) {
        if (members->size() != 1 || !members->front().second.is_null())
            return fail("应为只有一个键且值为 null 的对象（map with a single key）");
        id = &members->front().first;
    }
    if (!id)
        return wrong_type(json, "字符串或对象（string or map）");

    const auto found = std::ranges::find(ids, *id);
    if (found == ids.end())
        return fail("未知的取值 `{}`，应为 `{}` 之一", *id, fmt::join(ids, "`、`"));
    return static_cast<std::size_t>(found - ids.begin());
}

} // namespace helmwise
