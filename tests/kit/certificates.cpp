/*
 * Issues certificates in memory for the TLS servers of the tests. The root is made once, on first
 * use; after that choose_certificate runs in each handshake and issues a server certificate under
 * that root for the name the client asked for. A client that trusts the root's PEM text can
 * therefore verify whichever name it connects to, but for the one that is answered as localhost.
 */
#include "kit/certificates.h"

#include "base/cleanup.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace helmwise::test {
namespace {

using Certificate = Owned<X509, X509_free>;

/// One key serves the authority and every server.
EVP_PKEY* key() {
    static EVP_PKEY* const key = EVP_EC_gen("P-256");
    return key;
}

Certificate issue(const char* name, const X509* issuer, int extension_id, const std::string& extension_value) {
    Certificate certificate(X509_new());
    X509* const raw = certificate.get();
    X509_set_version(raw, X509_VERSION_3);
    // A null issuer means the root, which signs itself. It gets serial number 1 and servers get 2,
    // so the two differ under the one issuer name.
    ASN1_INTEGER_set(X509_get_serialNumber(raw), issuer ? 2 : 1);
    // Starts an hour back to tolerate clock differences. The root is issued only once, so a
    // process can use it for 24 hours.
    X509_gmtime_adj(X509_getm_notBefore(raw), -3600);
    X509_gmtime_adj(X509_getm_notAfter(raw), 24 * 3600);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(raw), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
    // The subject must be complete by now, since the root copies its issuer name from it.
    X509_set_issuer_name(raw, X509_get_subject_name(issuer ? issuer : raw));
    X509_set_pubkey(raw, key());
    const Owned<X509_EXTENSION, X509_EXTENSION_free> extension(
        X509V3_EXT_conf_nid(nullptr, nullptr, extension_id, extension_value.c_str()));
    X509_add_ext(raw, extension.get(), -1);
    // The signature covers all the fields set above, so it comes last.
    X509_sign(raw, key(), EVP_sha256());
    return certificate;
}

X509* authority() {
    static X509* const root = issue("Test root", nullptr, NID_basic_constraints, "critical,CA:TRUE").release();
    return root;
}

int choose_certificate(SSL* connection, void*) {
    // Null when the client sends no server name, as is usual when it connects to a bare IP
    // address.
    const char* asked = SSL_get_servername(connection, TLSEXT_NAMETYPE_host_name);
    const std::string name = asked && asked != std::string_view("impostor.example") ? asked : "localhost";
    const auto certificate = issue("Test server", authority(), NID_subject_alt_name, "IP:127.0.0.1,DNS:" + name);
    // The connection takes its own references, so the local certificate may be freed on return. A
    // result of 0 aborts the handshake.
    return SSL_use_certificate(connection, certificate.get()) && SSL_use_PrivateKey(connection, key());
}

} // namespace

const std::string& test_root_certificate() {
    static const std::string pem = [] {
        const Owned<BIO, BIO_free> memory(BIO_new(BIO_s_mem()));
        PEM_write_bio_X509(memory.get(), authority());
        char* bytes = nullptr;
        const auto size = BIO_get_mem_data(memory.get(), &bytes);
        // The bytes belong to the BIO, which is freed on return, hence the copy.
        return std::string(bytes, static_cast<std::size_t>(size));
    }();
    return pem;
}

SSL_CTX* test_server_context() {
    static SSL_CTX* const context = [] {
        SSL_CTX* const made = SSL_CTX_new(TLS_server_method());
        SSL_CTX_set_cert_cb(made, choose_certificate, nullptr);
        return made;
    }();
    return context;
}

} // namespace helmwise::test
