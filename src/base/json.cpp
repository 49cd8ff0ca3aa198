#include "base/json.h"

#include "base/cleanup.h"
#include "base/text.h"

#include <nlohmann/json.hpp>

#include <map>
#include <spanstream>

namespace helmwise {
namespace {

constexpr std::size_t max_depth = 128;

/// Builds a `Json` from the parser's events.
class Builder final : public nlohmann::json::json_sax_t {
public:
    Json root;
    bool too_deep = false;
    std::size_t error_offset = 0;

    bool null() override { return add(nullptr); }
    bool boolean(bool flag) override { return add(flag); }
    bool number_integer(std::int64_t number) override { return add(number); }
    bool number_unsigned(std::uint64_t number) override { return add(number); }
    bool number_float(double number, const std::string&) override { return add(number); }
    bool string(std::string& text) override { return add(std::move(text)); }
    bool binary(binary_t&) override { return false; }
    bool start_array(std::size_t) override { return open(Json::Array{}); }
    bool start_object(std::size_t) override { return open(Json::Object{}); }
    bool end_array() override { return close(); }
    bool end_object() override { return close(); }

    bool key(std::string& name) override {
        open_.back().object()->emplace_back(std::move(name), nullptr);
        return true;
    }

    bool parse_error(std::size_t offset, const std::string&, const nlohmann::json::exception&) override {
        error_offset = offset;
        return false;
    }

private:
    bool add(Json value) {
        if (open_.empty())
            root = std::move(value);
        else if (auto* elements = open_.back().array())
            elements->push_back(std::move(value));
        else
            open_.back().object()->back().second = std::move(value);
        return true;
    }

    bool open(Json container) {
        open_.push_back(std::move(container));
        too_deep = open_.size() > max_depth;
        return !too_deep;
    }

    bool close() {
        auto container = std::move(open_.back());
        open_.pop_back();
        return add(std::move(container));
    }

    std::vector<Json> open_;
};

std::unexpected<std::string> syntax_error(std::string_view text, std::size_t offset) {
    const auto lines = split(text.substr(0, offset), "\n");
    return fail("JSON 格式有误（第 {} 行第 {} 列）", lines.size(), lines.back().size());
}

nlohmann::ordered_json to_library_value(const Json& json) {
    const auto convert = []<class T>(const T& value) -> nlohmann::ordered_json {
        if constexpr (std::same_as<T, Json::Array>) {
            nlohmann::ordered_json::array_t elements;
            for (const auto& element : value)
                elements.push_back(to_library_value(element));
            return elements;
        } else if constexpr (std::same_as<T, Json::Object>) {
            nlohmann::ordered_json::object_t members;
            members.reserve(value.size());
            for (const auto& [key, member] : value)
                members.emplace_back(key, to_library_value(member));
            return members;
        } else {
            return value;
        }
    };
    return std::visit(convert, json.value());
}

std::string dump(const Json& json, int indent) {
    return to_library_value(json).dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

Json::Json(const char* text) : value_(std::string(text)) {}
Json::Json(std::string_view text) : value_(std::string(text)) {}
Json::Json(std::string text) : value_(std::move(text)) {}
Json::Json(Array elements) : value_(std::move(elements)) {}
Json::Json(Object members) : value_(std::move(members)) {}
Json::Json(const Json&) = default;
Json::Json(Json&&) noexcept = default;
Json::~Json() = default;

Json& Json::operator=(Json other) noexcept {
    value_ = std::move(other.value_);
    return *this;
}

bool Json::operator==(const Json&) const = default;

Result<Json> Json::parse(std::string_view text) {
    // The parser would skip a byte-order mark, and take a NUL for the end of the text.
    if (text.starts_with(utf8_bom))
        return syntax_error(text, 1);
    if (const auto nul = text.find('\0'); nul != text.npos)
        return syntax_error(text, nul + 1);

    Builder builder;
    if (nlohmann::json::sax_parse(text, &builder))
        return std::move(builder.root);
    if (builder.too_deep)
        return fail("JSON 嵌套超过 {} 层", max_depth);
    return syntax_error(text, builder.error_offset);
}

Result<Json> Json::take(std::string_view& text) {
    std::ispanstream stream(text);
    Builder builder;
    nlohmann::json::sax_parse(stream, &builder, nlohmann::json::input_format_t::json, /*strict=*/false);
    auto size = text.size() - static_cast<std::size_t>(stream.rdbuf()->in_avail());
    // To find the end of a number the parser has to read past it.
    if (builder.root.number() && !is_ascii_digit(text[size - 1]))
        --size;

    auto value = TRY(parse(text.substr(0, size)));
    text.remove_prefix(size);
    return value;
}

std::string Json::compact() const {
    return dump(*this, -1);
}

std::string Json::pretty() const {
    return dump(*this, 2);
}

Json Json::sorted() const {
    if (const auto* elements = array()) {
        Array result;
        std::ranges::transform(*elements, std::back_inserter(result), &Json::sorted);
        return result;
    }
    if (const auto* members = object()) {
        std::map<std::string, Json> result;
        for (const auto& [key, member] : *members)
            result.insert_or_assign(key, member.sorted());
        return Object(std::move_iterator(result.begin()), std::move_iterator(result.end()));
    }
    return *this;
}

std::optional<double> Json::number() const {
    if (const auto* natural = std::get_if<std::uint64_t>(&value_))
        return static_cast<double>(*natural);
    if (const auto* negative = std::get_if<std::int64_t>(&value_))
        return static_cast<double>(*negative);
    if (const auto* fraction = std::get_if<double>(&value_))
        return *fraction;
    return std::nullopt;
}

const Json* Json::find(std::string_view key) const {
    const auto* members = object();
    if (!members)
        return nullptr;
    const auto found = std::ranges::find(members->rbegin(), members->rend(), key, &Member::first);
    return found == members->rend() ? nullptr : &found->second;
}

Json* Json::find(std::string_view key) {
    return const_cast<Json*>(std::as_const(*this).find(key));
}

const Json& Json::operator[](std::string_view key) const {
    const auto* member = find(key);
    return member ? *member : immortal<const Json>();
}

Json& Json::set(std::string_view key, Json member) {
    if (auto* existing = find(key))
        return *existing = std::move(member);
    if (!object())
        value_ = Object{};
    return object()->emplace_back(key, std::move(member)).second;
}

bool Json::erase(std::string_view key) {
    return object() && std::erase_if(*object(), [&](const Member& member) { return member.first == key; }) > 0;
}

} // namespace helmwise
