/*
 * Parses a PEM certificate with OpenSSL and derives three texts from it. These are the SHA-256
 * fingerprint of the whole certificate as colon-separated hex, its one-line subject, and a
 * libcurl-style pin: "sha256//" plus the base64 of the SHA-256 of the DER public key. OpenSSL
 * objects are held in unique_ptrs with custom deleters, so each throw releases what was allocated.
 * SameFingerprint compares two fingerprints regardless of case and separators.
 */
#include "run/ServerCertificate.h"

#include <cctype>
#include <memory>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

namespace tarnwell::run {

namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};

// Each byte becomes two upper-case hex digits, e.g. {0xAB, 0x0C} → "AB:0C".
std::string hexWithColons(const unsigned char* bytes, std::size_t size) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        if (i > 0) out += ':';
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0x0F];
    }
    return out;
}

std::string subjectOf(X509* cert) {
    std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
    if (!out) return {};
    // ASN1_STRFLGS_ESC_MSB is cleared so bytes above 0x7F, such as UTF-8 in names, are printed as
    // they are instead of escaped.
    X509_NAME_print_ex(out.get(), X509_get_subject_name(cert), 0,
                       XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    // Memory BIO data is not null-terminated, so the returned size bounds the string.
    const long size = BIO_get_mem_data(out.get(), &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

// Keeps only hex digits, upper-cased: "ab:cd" and "AB CD" both become "ABCD".
std::string normalised(const std::string& fingerprint) {
    std::string out;
    for (const char c : fingerprint)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

ServerCertificate::ServerCertificate(const std::string& pem) {
    std::unique_ptr<BIO, BioFree> in(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!in) throw std::runtime_error("OpenSSL: out of memory");
    std::unique_ptr<X509, X509Free> cert(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr));
    if (!cert) throw std::runtime_error("The server's certificate cannot be read");

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(cert.get(), EVP_sha256(), digest, &length) != 1)
        throw std::runtime_error("The server's certificate cannot be hashed");
    m_fingerprint = hexWithColons(digest, length);
    m_subject = subjectOf(cert.get());

    // libcurl pins the DER form of the SubjectPublicKeyInfo.
    unsigned char* key = nullptr;
    // With *key null, i2d_PUBKEY allocates the DER buffer itself; it is released by OPENSSL_free
    // once hashed.
    const int keyLength = i2d_PUBKEY(X509_get0_pubkey(cert.get()), &key);
    if (keyLength <= 0) throw std::runtime_error("The server's public key cannot be read");
    unsigned char keyDigest[SHA256_DIGEST_LENGTH];
    SHA256(key, static_cast<std::size_t>(keyLength), keyDigest);
    OPENSSL_free(key);
    // 32 digest bytes encode to 4*((32+2)/3) = 44 base64 characters, plus one for the terminator
    // EVP_EncodeBlock writes.
    unsigned char base64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
    const int written = EVP_EncodeBlock(base64, keyDigest, SHA256_DIGEST_LENGTH);
    m_pin = "sha256//" +
            std::string(reinterpret_cast<char*>(base64), static_cast<std::size_t>(written));
}

bool SameFingerprint(const std::string& a, const std::string& b) {
    const std::string left = normalised(a);
    // An empty normalised left side never matches, so two blank or non-hex fingerprints are not
    // the same.
    return !left.empty() && left == normalised(b);
}

}  // namespace tarnwell::run
