#pragma once

#include "base/result.h"

namespace helmwise {

/// A failure of the operating system, worded "<its message> (os error <code>)", or one with a fixed text.
struct IoError : Failure {
    enum class Kind { other, not_found, already_exists, access_denied, address_in_use, timed_out };

    Kind kind = Kind::other;

    bool is_not_found() const { return kind == Kind::not_found; }
};

template <class T = void>
using IoResult = Result<T, IoError>;

inline std::unexpected<IoError> io_failure(std::string message, IoError::Kind kind = IoError::Kind::other) {
    return std::unexpected(IoError{{std::move(message)}, kind});
}

} // namespace helmwise
