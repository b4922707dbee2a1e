#include "support/LocalServers.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwell::test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kServersFolder = std::string(TARNWELL_TEST_DATA) + "/../servers";

class Socket {
public:
    Socket() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

sockaddr_in loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// A port nobody listens on right now (the kernel's pick).
int freePort() {
    Socket s;
    sockaddr_in addr = loopback(0);
    if (bind(s.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot bind a test port");
    socklen_t len = sizeof addr;
    getsockname(s.fd(), reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

bool accepts(int port) {
    Socket s;
    sockaddr_in addr = loopback(port);
    return connect(s.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

[[noreturn]] void startFailed(const std::string& what, const fs::path& output) {
    std::string text;
    try {
        text = readFile(output);
    } catch (const std::exception&) {
    }
    throw std::runtime_error(what + " did not start: " + text);
}

// Serialises changes to the system's user files among parallel tests.
class UserFilesLock {
public:
    UserFilesLock() : m_fd(::open("/tmp/tarnwell-test-ftp-user.lock", O_CREAT | O_RDWR, 0600)) {
        if (m_fd < 0 || flock(m_fd, LOCK_EX) != 0)
            throw std::runtime_error("cannot lock the FTP test user");
    }
    ~UserFilesLock() { ::close(m_fd); }
    UserFilesLock(const UserFilesLock&) = delete;
    UserFilesLock& operator=(const UserFilesLock&) = delete;

private:
    int m_fd;
};

void ensureFtpUser() {
    UserFilesLock lock;
    const passwd* user = getpwnam(FtpTestServer::kUser);
    if (!user) {
        RunProgram({FindProgram("useradd"), "--no-create-home", "--home-dir", "/", "--shell",
                    "/bin/sh", "--comment", "Tarnwell FTP tests", FtpTestServer::kUser});
    } else if (std::string(user->pw_dir) != "/") {
        // vsftpd enters the home folder before its local_root.
        RunProgram({FindProgram("usermod"), "--home", "/", FtpTestServer::kUser});
    }
    RunProgram({FindProgram("chpasswd")},
               std::string(FtpTestServer::kUser) + ":" + FtpTestServer::kPassword + "\n");
}

}  // namespace

const TestAuthority& TestAuthority::shared() {
    static const TestAuthority authority;
    return authority;
}

TestAuthority::TestAuthority()
    : m_cert((m_dir.path() / "ca.pem").string()), m_key((m_dir.path() / "ca-key.pem").string()) {
    RunProgram({FindProgram("openssl"), "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days",
                "2", "-subj", "/CN=Tarnwell Test Authority", "-addext",
                "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign",
                "-keyout", m_key, "-out", m_cert});
}

TestCertificate::TestCertificate(const fs::path& folder, const TestAuthority* authority)
    : cert((folder / "cert.pem").string()), key((folder / "key.pem").string()) {
    const std::string openssl = FindProgram("openssl");
    if (!authority) {
        RunProgram({openssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key,
                    "-out", cert});
        return;
    }
    const std::string request = (folder / "cert.csr").string();
    const std::string extensions = (folder / "cert.ext").string();
    writeFile(extensions, "subjectAltName=IP:127.0.0.1\n");
    RunProgram({openssl, "req", "-new", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                "-keyout", key, "-out", request});
    RunProgram({openssl, "x509", "-req", "-in", request, "-CA", authority->cert(), "-CAkey",
                authority->key(), "-CAcreateserial", "-days", "2", "-extfile", extensions, "-out",
                cert});
}

std::string TestCertificate::fingerprint() const {
    const fs::path output = fs::path(cert).parent_path() / "fingerprint.txt";
    RunProgram({"/bin/sh", "-c", "\"$0\" x509 -in \"$1\" -noout -fingerprint -sha256 > \"$2\"",
                FindProgram("openssl"), cert, output.string()});
    const std::string text = readFile(output);
    const auto equals = text.find('=');
    if (equals == std::string::npos) throw std::runtime_error("no fingerprint of " + cert);
    std::string value = text.substr(equals + 1);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    return value;
}

std::string HttpTestServer::unavailableReason() {
    if (FindProgram("python3").empty()) return "python3 is not installed";
    if (FindProgram("openssl").empty()) return "openssl is not installed";
    return {};
}

HttpTestServer::HttpTestServer(bool tls, const TestAuthority* authority) {
    fs::create_directories(root());
    const fs::path portFile = m_dir.path() / "port";
    const fs::path output = m_dir.path() / "server.log";
    std::vector<std::string> argv = {"python3",     kServersFolder + "/http_server.py",
                                     "--root",      root().string(),
                                     "--port-file", portFile.string()};
    if (tls) {
        const TestCertificate certificate(m_dir.path(), authority);
        argv.insert(argv.end(), {"--cert", certificate.cert, "--key", certificate.key});
    }
    m_process = std::make_unique<ChildProcess>(argv, output.string());

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!fs::exists(portFile)) {
        if (!m_process->running() || std::chrono::steady_clock::now() > deadline)
            startFailed("The HTTP test server", output);
        std::this_thread::sleep_for(10ms);
    }
    m_port = std::stoi(readFile(portFile));
    m_base = std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

HttpTestServer::~HttpTestServer() = default;

std::string FtpTestServer::unavailableReason() {
    if (FindProgram("vsftpd").empty()) return "vsftpd is not installed";
    if (FindProgram("openssl").empty()) return "openssl is not installed";
    if (geteuid() != 0) return "the FTP tests run as root (vsftpd logs in system users)";
    return {};
}

FtpTestServer::FtpTestServer(Security security, std::uintmax_t fileSizeLimit) {
    ensureFtpUser();
    // The user must reach its root folder; the temporary folder is root's alone.
    fs::permissions(m_dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    makeFolder("");

    m_port = freePort();
    // A passive range of its own, so parallel tests rarely meet.
    const int pasvMin = 40000 + (m_port * 37 % 200) * 100;
    const fs::path emptyDir = m_dir.path() / "empty";
    fs::create_directories(emptyDir);
    const fs::path conf = m_dir.path() / "vsftpd.conf";
    const fs::path output = m_dir.path() / "vsftpd.out";
    {
        std::ofstream out(conf);
        out << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n"
            << "listen_port=" << m_port << "\n"
            << "background=NO\n"
            << "anonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\nlocal_umask=022\n"
            << "local_root=" << root().string() << "\n"
            << "chroot_local_user=YES\nallow_writeable_chroot=YES\n"
            << "pasv_enable=YES\npasv_address=127.0.0.1\n"
            << "pasv_min_port=" << pasvMin << "\npasv_max_port=" << pasvMin + 99 << "\n"
            << "port_enable=NO\n"
            << "pam_service_name=vsftpd\n"
            // Not the package's /run folder, which a fresh container may lack.
            << "secure_chroot_dir=" << emptyDir.string()
            << "\n"
            // Containers forbid the namespaces and filters vsftpd would set up.
            << "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
            // Every command and reply, so a test can tell what reached the server.
            << "xferlog_enable=YES\nxferlog_std_format=NO\nlog_ftp_protocol=YES\n"
            << "vsftpd_log_file=" << (m_dir.path() / "protocol.log").string() << "\n";
        if (security != Security::None) {
            const TestCertificate certificate(
                m_dir.path(), security == Security::Tls ? &TestAuthority::shared() : nullptr);
            m_fingerprint = certificate.fingerprint();
            out << "ssl_enable=YES\n"
                << "force_local_logins_ssl=YES\nforce_local_data_ssl=YES\n"
                << "require_ssl_reuse=YES\n"
                << "ssl_ciphers=HIGH\n"
                << "rsa_cert_file=" << certificate.cert << "\n"
                << "rsa_private_key_file=" << certificate.key << "\n";
        } else {
            out << "ssl_enable=NO\n";
        }
        if (!out) throw std::runtime_error("cannot write " + conf.string());
    }

    std::vector<std::string> argv{FindProgram("vsftpd"), conf.string()};
    if (fileSizeLimit > 0) {
        const std::string prlimit = FindProgram("prlimit");
        if (prlimit.empty()) throw std::runtime_error("prlimit is not installed");
        argv.insert(argv.begin(), {prlimit, "--fsize=" + std::to_string(fileSizeLimit)});
    }
    m_process = std::make_unique<ChildProcess>(argv, output.string());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!accepts(m_port)) {
        if (!m_process->running() || std::chrono::steady_clock::now() > deadline)
            startFailed("vsftpd", output);
        std::this_thread::sleep_for(10ms);
    }
}

FtpTestServer::~FtpTestServer() = default;

std::string FtpTestServer::protocolLog() const {
    const fs::path log = m_dir.path() / "protocol.log";
    return fs::exists(log) ? readFile(log) : std::string();
}

void FtpTestServer::makeFolder(const std::string& name) const {
    const fs::path folder = root() / name;
    fs::create_directories(folder);
    const passwd* user = getpwnam(kUser);
    if (!user || chown(folder.c_str(), user->pw_uid, user->pw_gid) != 0)
        throw std::runtime_error("cannot hand " + folder.string() + " to the FTP test user");
}

std::string FtpTestServer::access(const std::string& folder, const std::string& password) const {
    return "ftp://" + std::string(kUser) + ":" + password + "@127.0.0.1:" + std::to_string(m_port) +
           "/" + folder;
}

}  // namespace tarnwell::test
