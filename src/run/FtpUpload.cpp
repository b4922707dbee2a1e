#include "run/FtpUpload.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/RunLog.h"
#include "base/ShopSettings.h"
#include "base/Trace.h"
#include "run/CurlHandle.h"
#include "run/ServerCertificate.h"

namespace tarnwell::run {

namespace {

constexpr long kConnectSeconds = 30;
constexpr long kStallSeconds = 300;
constexpr std::chrono::milliseconds kDrainLimit{5000};
constexpr std::chrono::milliseconds kDrainSilence{1000};
constexpr const char* kFailureMessage = "Ошибка отправки файла по FTP";
// The upload's name until the whole file is there.
constexpr const char* kPartSuffix = ".part";
// A pin no public key has: a connection with it stops in the TLS handshake,
// after libcurl collected the certificate and before any login.
constexpr const char* kNoKeyPin = "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

// How a session checks the server's certificate.
struct TlsCheck {
    enum class Mode {
        Verify,  // against the trust store, for the host name
        Probe,   // only to learn the certificate: never gets past the handshake
        Pin,     // exactly the public key of pin
    };
    Mode mode = Mode::Verify;
    std::string caFile;  // Verify: empty for the system's store
    std::string pin;     // Pin: "sha256//" + base64
};

// A URL path that libcurl hands to the server unchanged: every byte that is not
// unreserved is escaped, the leading "/" too, so the server gets an absolute path.
std::string urlPath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved || (c == '/' && i > 0)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

class LocalFile {
public:
    explicit LocalFile(const std::string& path) : m_file(std::fopen(path.c_str(), "rb")) {
        if (!m_file) m_error = std::strerror(errno);
    }
    ~LocalFile() {
        if (m_file) std::fclose(m_file);
    }
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;

    std::FILE* get() const { return m_file; }
    const std::string& error() const { return m_error; }
    curl_off_t size() const {
        struct stat info {};
        return fstat(fileno(m_file), &info) == 0 ? static_cast<curl_off_t>(info.st_size) : -1;
    }

private:
    std::FILE* m_file;
    std::string m_error;
};

// One FTP session: connect, TLS, login and, when a file is given, the upload,
// in one transfer. The server's replies tell whether the login got through, so
// an error is known to belong to the connection or to the upload.
class Session {
public:
    Session(const base::FtpAccess& access, const TlsCheck& check) {
        CurlHandle& c = m_curl;
        c.set(CURLOPT_PROTOCOLS_STR, "ftp");
        // Credentials outside the URL: the password may hold "@" and ":".
        c.set(CURLOPT_USERNAME, access.login.c_str());
        c.set(CURLOPT_PASSWORD, access.password.c_str());
        c.set(CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        c.set(CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        c.set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        const bool verify = check.mode == TlsCheck::Mode::Verify;
        c.set(CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
        c.set(CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
        if (verify && !check.caFile.empty()) c.set(CURLOPT_CAINFO, check.caFile.c_str());
        if (check.mode == TlsCheck::Mode::Probe) {
            c.set(CURLOPT_CERTINFO, 1L);
            c.set(CURLOPT_PINNEDPUBLICKEY, kNoKeyPin);
        }
        // The pin applies to the data connections too.
        if (check.mode == TlsCheck::Mode::Pin) c.set(CURLOPT_PINNEDPUBLICKEY, check.pin.c_str());
        // Servers that demand the control connection's TLS session on the data
        // connection need the session cache.
        c.set(CURLOPT_SSL_SESSIONID_CACHE, 1L);
        c.set(CURLOPT_PROXY, "");
        c.set(CURLOPT_FTPPORT, static_cast<const char*>(nullptr));  // passive
        c.set(CURLOPT_TRANSFERTEXT, 0L);
        // STOR with the whole path, no CWD: a missing folder fails the upload.
        c.set(CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
        c.set(CURLOPT_PATH_AS_IS, 1L);
        c.set(CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
        c.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        c.set(CURLOPT_LOW_SPEED_TIME, kStallSeconds);
        c.set(CURLOPT_CLOSESOCKETFUNCTION, &Session::onClose);
        c.set(CURLOPT_HEADERFUNCTION, &Session::onReply);
        c.set(CURLOPT_HEADERDATA, this);
        m_base = "ftp://" + access.host + ":" + std::to_string(access.port) + "/";
    }

    // Logs in, stores file under tempPath and, only when the whole file got
    // there, renames it over remotePath (RNFR/RNTO). The live file is thus
    // either the old one or the whole new one, never a part.
    void upload(const LocalFile& file, const std::string& tempPath, const std::string& remotePath) {
        CurlHandle& c = m_curl;
        m_rename.reset(curl_slist_append(nullptr, ("RNFR " + tempPath).c_str()));
        if (!m_rename || !curl_slist_append(m_rename.get(), ("RNTO " + remotePath).c_str()))
            throw std::runtime_error("libcurl: out of memory");
        // Run after the transfer and only when it completed.
        c.set(CURLOPT_POSTQUOTE, m_rename.get());
        c.set(CURLOPT_UPLOAD, 1L);
        c.set(CURLOPT_APPEND, 0L);
        c.set(CURLOPT_READFUNCTION, &Session::onRead);
        c.set(CURLOPT_READDATA, file.get());
        std::rewind(file.get());  // an earlier session may have started on it
        c.set(CURLOPT_INFILESIZE_LARGE, file.size());
        run(m_base + urlPath(tempPath));
        c.set(CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
    }

    // Whether the server opened the data connection for a store, so a file of
    // that name may now be there.
    bool storeStarted() const { return m_storeStarted; }

    // Deletes path (a part left by a failed upload). Empty when done, else why
    // not (the server refuses or cannot be reached).
    std::string remove(const std::string& path) {
        CurlHandle& c = m_curl;
        std::unique_ptr<curl_slist, SlistDeleter> command(
            curl_slist_append(nullptr, ("DELE " + path).c_str()));
        if (!command) return "libcurl: out of memory";
        c.set(CURLOPT_UPLOAD, 0L);
        c.set(CURLOPT_NOBODY, 1L);
        c.set(CURLOPT_QUOTE, command.get());
        // The failed transfer may have left the control connection broken in
        // a way that shows only on use: a new one is made.
        c.set(CURLOPT_FRESH_CONNECT, 1L);
        m_lastReply.clear();
        m_error.clear();
        run(m_base);
        c.set(CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
        return m_error;
    }

    // Logs in without a transfer.
    void login() {
        m_curl.set(CURLOPT_NOBODY, 1L);
        run(m_base);
    }

    bool loggedIn() const { return m_loggedIn; }
    // Empty after success.
    const std::string& error() const { return m_error; }
    // The result of the last transfer.
    CURLcode code() const { return m_code; }

    // The PEM text of the server's own certificate, when the certificate
    // information was asked for and the handshake got that far; else empty.
    std::string serverCertificate() const {
        curl_certinfo* info = nullptr;
        if (curl_easy_getinfo(m_curl.get(), CURLINFO_CERTINFO, &info) != CURLE_OK || !info ||
            info->num_of_certs < 1)
            return {};
        for (const curl_slist* field = info->certinfo[0]; field; field = field->next) {
            const std::string_view text(field->data);
            if (text.starts_with("Cert:")) return std::string(text.substr(5));
        }
        return {};
    }

private:
    void run(const std::string& url) {
        m_curl.set(CURLOPT_URL, url.c_str());
        const CURLcode code = m_curl.perform();
        m_code = code;
        if (code == CURLE_OK) return;
        m_error = m_curl.errorText(code);
        // The server's own words say more than the bare reply code.
        if (!m_lastReply.empty() && (m_lastReply[0] == '4' || m_lastReply[0] == '5'))
            m_error += " (server: " + m_lastReply + ")";
    }

    // With TLS 1.3 the server sends session tickets on the data connection,
    // which an upload never reads. Closing a socket with unread input sends a
    // reset instead of an orderly end, and the reset can destroy the file's
    // last bytes before the server has read them (it then answers "426
    // Failure reading network stream"). So the socket is half-closed and what
    // the server still sends is read until it closes its side, falls silent
    // or takes too long.
    static int onClose(void*, curl_socket_t fd) {
        using namespace std::chrono;
        shutdown(fd, SHUT_WR);
        const auto deadline = steady_clock::now() + kDrainLimit;
        char buffer[4096];
        for (;;) {
            const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
            const auto wait = std::min(left, kDrainSilence);
            if (wait.count() <= 0) break;
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) break;
            if (recv(fd, buffer, sizeof buffer, 0) <= 0) break;
        }
        return close(fd);
    }

    static std::size_t onRead(char* data, std::size_t size, std::size_t count, void* file) {
        return std::fread(data, size, count, static_cast<std::FILE*>(file));
    }

    // libcurl hands over the server's replies line by line. Only a reply's
    // last line counts ("230 ..." after any "230-..." lines), so a banner line
    // that happens to begin with digits is never taken for a login.
    static std::size_t onReply(char* data, std::size_t size, std::size_t count, void* self) {
        auto* session = static_cast<Session*>(self);
        const std::size_t bytes = size * count;
        std::string line(data, bytes);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        session->onReplyLine(std::move(line));
        return bytes;
    }

    void onReplyLine(std::string line) {
        const bool coded = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                           std::isdigit(static_cast<unsigned char>(line[1])) &&
                           std::isdigit(static_cast<unsigned char>(line[2]));
        if (!m_openReply.empty()) {
            if (!line.starts_with(m_openReply + " ")) return;  // inside a multi-line reply
            m_openReply.clear();
        } else if (!coded) {
            return;
        } else if (line.size() > 3 && line[3] == '-') {
            m_openReply = line.substr(0, 3);
            return;
        }
        // 230/232: the user is logged in; 125/150: a data transfer begins.
        if (line.starts_with("230") || line.starts_with("232")) m_loggedIn = true;
        if (line.starts_with("125") || line.starts_with("150")) m_storeStarted = true;
        m_lastReply = std::move(line);
    }

    struct SlistDeleter {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };

    // Declared before the handle, so it outlives the handle that points to it.
    std::unique_ptr<curl_slist, SlistDeleter> m_rename;
    CurlHandle m_curl;
    std::string m_base;
    std::string m_openReply;  // the code of a multi-line reply still open
    std::string m_lastReply;
    std::string m_error;
    CURLcode m_code = CURLE_OK;
    bool m_loggedIn = false;
    bool m_storeStarted = false;
};

std::string fileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Learns the certificate of the server without logging in; nothing when the
// handshake does not get that far.
std::optional<ServerCertificate> learnCertificate(const base::FtpAccess& ftp) {
    Session probe(ftp, TlsCheck{TlsCheck::Mode::Probe, {}, {}});
    probe.login();
    const std::string pem = probe.serverCertificate();
    if (pem.empty()) return std::nullopt;
    try {
        return ServerCertificate(pem);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

bool FTPSend(const std::string& filePath, const std::string& access, base::RunLog& logList,
             const base::Trace& trace, const FtpTrust& trust) {
    // Debug is read at every line, like everywhere else.
    const auto detail = [&](const std::string& text) {
        if (trace.debug()) logList.AppendLog(text);
    };

    const base::FtpAccess ftp = base::ParseAccessFTP(access);
    detail(" FTPSendLogin: " + ftp.login);
    detail(" FTPSendPass: *****");
    detail(" FTPSendServer: " + ftp.host);
    detail(" FTPSendPort: " + std::to_string(ftp.port));
    detail(" FTPSendCatalog: " + ftp.folder);

    const std::string fileName = fileNameOf(filePath);
    logList.AppendLog(" FTPSendFileName: " + fileName + " to " + ftp.host + ftp.folder);
    trace.detail(" Отправка файла по FTP");

    const auto failed = [&](const std::string& error) {
        logList.AppendMsg(kFailureMessage);
        logList.AppendLog(std::string(" ") + kFailureMessage);
        logList.AppendLog(" Err: " + error);
    };

    const std::string remotePath = ftp.folder + fileName;
    const std::string tempPath = remotePath + kPartSuffix;
    const LocalFile file(filePath);

    // Logs in and, when there is something to send, sends it; the error of
    // the upload itself, if any.
    const auto work = [&](Session& session) -> std::string {
        if (remotePath.find_first_of("\r\n") != std::string::npos) {
            // A line break would end the server command early.
            session.login();
            return "Line break in the remote path \"" + remotePath + "\"";
        }
        if (file.get()) {
            session.upload(file, tempPath, remotePath);
            return session.error();
        }
        session.login();
        return "Cannot open file \"" + filePath + "\": " + file.error();
    };

    auto session =
        std::make_unique<Session>(ftp, TlsCheck{TlsCheck::Mode::Verify, trust.caFile, {}});
    std::string uploadError = work(*session);

    if (session->code() == CURLE_PEER_FAILED_VERIFICATION) {
        // The handshake failed, so nothing was sent after AUTH TLS.
        const std::string reason = session->error();
        session.reset();
        const std::optional<ServerCertificate> seen = learnCertificate(ftp);
        if (!seen) {
            failed(reason);
            detail(" Ошибка авторизации FTP");
            detail(" Завершили сеанс FTP");
            return false;
        }
        const std::string accepted = trust.settings.values().ftpCert;
        const std::string named =
            "SHA-256 " + seen->fingerprint() + ", субъект \"" + seen->subject() + "\"";
        if (accepted.empty()) {
            logList.AppendLog(" Сертификат FTP-сервера не подтверждён: " + reason);
            logList.AppendLog(" Принят сертификат FTP-сервера: " + named);
            logList.AppendMsg("Сертификат FTP-сервера " + ftp.host +
                              " не подтверждён и принят при первом подключении: " + named +
                              ". Сверьте отпечаток с данными хостинга");
            try {
                trust.settings.saveFtpCert(trust.iniPath, seen->fingerprint());
            } catch (const std::exception& e) {
                // The copy keeps it for as long as the program runs.
                logList.AppendLog(std::string(" Err: ") + e.what());
            }
        } else if (!SameFingerprint(accepted, seen->fingerprint())) {
            const std::string refusal =
                "Сертификат FTP-сервера " + ftp.host + " не совпадает с принятым ранее (" +
                accepted + "): " + named +
                ". Пароль не отправлен. Если сервер сменил сертификат, очистите принятый "
                "сертификат в окне «Мой магазин», и следующая отправка примет новый";
            failed(refusal);
            logList.AppendMsg(refusal);
            detail(" Завершили сеанс FTP");
            return false;
        }
        session =
            std::make_unique<Session>(ftp, TlsCheck{TlsCheck::Mode::Pin, {}, seen->publicKeyPin()});
        uploadError = work(*session);
    }

    bool sent = false;
    if (!session->loggedIn()) {
        const std::string& error = session->error();
        failed(error.empty() ? std::string("Login failed") : error);
        detail(" Ошибка авторизации FTP");
    } else if (uploadError.empty()) {
        sent = true;
        detail(" Файл успешно загружен");
    } else {
        failed(uploadError);
        // The live file was never touched; the part goes when it can.
        if (session->storeStarted()) {
            const std::string left = session->remove(tempPath);
            if (!left.empty())
                logList.AppendLog(" Не удалось удалить временный файл " + tempPath + ": " + left);
        }
    }
    detail(" Завершили сеанс FTP");
    // The session ends with this function (QUIT); a failing goodbye has nothing left to lose.
    return sent;
}

}  // namespace tarnwell::run
