#pragma once
// A server's certificate as libcurl reports it (the PEM text of its
// certificate information), with what the upload needs to recognise the server
// again: the SHA-256 fingerprint of the whole certificate, as people compare it
// ("AB:CD:..."), and libcurl's pin of its public key ("sha256//" + base64).

#include <string>

namespace tarnwell::run {

class ServerCertificate {
public:
    // Throws std::runtime_error when pem holds no certificate.
    explicit ServerCertificate(const std::string& pem);

    const std::string& fingerprint() const { return m_fingerprint; }
    const std::string& subject() const { return m_subject; }
    const std::string& publicKeyPin() const { return m_pin; }

private:
    std::string m_fingerprint;
    std::string m_subject;
    std::string m_pin;
};

// Two fingerprints name the same certificate: case, blanks and colons aside.
bool SameFingerprint(const std::string& a, const std::string& b);

}  // namespace tarnwell::run
