#pragma once

#include "base/json.h"
#include "base/result.h"

#include <gmock/gmock.h>

#include <ostream>
#include <stdexcept>

namespace helmwise {

inline void PrintTo(const Json& json, std::ostream* stream) {
    *stream << json.compact();
}

namespace test {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

/// The value of a result. A failure ends the test with its message.
template <class T, class E>
T must(Result<T, E> result) {
    if (!result)
        throw std::runtime_error(std::string(result.error()));
    return *std::move(result);
}

/// The message of a result that is expected to have failed.
template <class T, class E>
std::string error_of(const Result<T, E>& result) {
    return result ? "(no error)" : std::string(result.error());
}

inline Json operator""_json(const char* text, std::size_t size) {
    return must(Json::parse({text, size}));
}

} // namespace test
} // namespace helmwise
