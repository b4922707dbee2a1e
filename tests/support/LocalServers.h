#pragma once
// Real servers on 127.0.0.1 for the network tests, each started for one test
// and stopped (by its process id) when the object goes.
//
// HttpTestServer: tests/servers/http_server.py (python3), plain or with TLS.
// FtpTestServer: vsftpd with explicit TLS required on control and data
// connections and TLS session reuse required (its default), or without TLS.
// vsftpd checks passwords through PAM against the system's users, so the
// server logs in as the system user "tarnwellftp", created on first use (home
// "/", shell /bin/sh because PAM admits only listed shells) and given the test
// password every time; this needs root, which the test machines are.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace tarnwell::test {

// A certificate authority of the tests' own, made once per test program; a
// client trusts it only when told to (its certificate as the CA file).
class TestAuthority {
public:
    static const TestAuthority& shared();
    const std::string& cert() const { return m_cert; }
    const std::string& key() const { return m_key; }

private:
    TestAuthority();
    TempDir m_dir;
    std::string m_cert;
    std::string m_key;
};

// A certificate and key for 127.0.0.1 (also as its subject alternative name),
// made with openssl: self-signed, or signed by authority.
struct TestCertificate {
    explicit TestCertificate(const std::filesystem::path& folder,
                             const TestAuthority* authority = nullptr);
    // "AB:CD:..." as openssl prints the SHA-256 fingerprint.
    std::string fingerprint() const;
    std::string cert;
    std::string key;
};

class HttpTestServer {
public:
    // With tls, the certificate is self-signed unless an authority is given.
    explicit HttpTestServer(bool tls = false, const TestAuthority* authority = nullptr);
    ~HttpTestServer();

    // Empty when the server can run here; else why not (for GTEST_SKIP).
    static std::string unavailableReason();

    // "http://127.0.0.1:PORT" or "https://..." followed by path.
    std::string url(const std::string& path) const { return m_base + path; }
    // The folder whose files are served.
    std::filesystem::path root() const { return m_dir.path() / "www"; }
    int port() const { return m_port; }

private:
    TempDir m_dir;
    std::unique_ptr<ChildProcess> m_process;
    std::string m_base;
    int m_port = 0;
};

class FtpTestServer {
public:
    // Tls: a certificate signed by TestAuthority::shared(); TlsSelfSigned: a
    // self-signed one, new for every server.
    enum class Security { Tls, TlsSelfSigned, None };

    // With fileSizeLimit (bytes, 0: none), the server's processes may write no
    // larger file: an upload beyond it breaks off mid-way, as when the
    // connection drops.
    explicit FtpTestServer(Security security = Security::Tls, std::uintmax_t fileSizeLimit = 0);
    ~FtpTestServer();

    static std::string unavailableReason();

    // The SHA-256 fingerprint of the server's certificate (empty without TLS).
    const std::string& fingerprint() const { return m_fingerprint; }
    // Every command the server received and every reply it gave, so far.
    std::string protocolLog() const;

    static constexpr const char* kUser = "tarnwellftp";
    static constexpr const char* kPassword = "s3cr@t:pa@ss";

    int port() const { return m_port; }
    // What the FTP user sees as "/".
    std::filesystem::path root() const { return m_dir.path() / "root"; }
    // A folder under root() that the FTP user may write into.
    void makeFolder(const std::string& name) const;
    // "ftp://user:password@127.0.0.1:port/" + folder, as the store dialog writes it.
    std::string access(const std::string& folder = "",
                       const std::string& password = kPassword) const;

private:
    TempDir m_dir;
    std::unique_ptr<ChildProcess> m_process;
    int m_port = 0;
    std::string m_fingerprint;
};

}  // namespace tarnwell::test
