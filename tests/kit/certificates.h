#pragma once

#include <string>

struct ssl_ctx_st;

namespace helmwise::test {

/// The root of a certificate authority that exists only in this process, as PEM.
const std::string& test_root_certificate();

/// A TLS server's context that answers every name with a certificate of that authority,
/// but for "impostor.example", which gets one for another name.
ssl_ctx_st* test_server_context();

} // namespace helmwise::test
