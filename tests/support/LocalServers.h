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

// A self-signed certificate and key for 127.0.0.1, made with openssl.
struct TestCertificate {
    explicit TestCertificate(const std::filesystem::path& folder);
    std::string cert;
    std::string key;
};

class HttpTestServer {
public:
    explicit HttpTestServer(bool tls = false);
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
    enum class Security { Tls, None };

    // With fileSizeLimit (bytes, 0: none), the server's processes may write no
    // larger file: an upload beyond it breaks off mid-way, as when the
    // connection drops.
    explicit FtpTestServer(Security security = Security::Tls, std::uintmax_t fileSizeLimit = 0);
    ~FtpTestServer();

    static std::string unavailableReason();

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
};

}  // namespace tarnwell::test
