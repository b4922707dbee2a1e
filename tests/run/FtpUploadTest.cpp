// The catalogue upload against a real vsftpd: explicit TLS required on the
// control and data connections, TLS session reuse required.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/RunLog.h"
#include "base/ShopSettings.h"
#include "base/TextRoutines.h"
#include "base/Trace.h"
#include "run/FtpUpload.h"
#include "support/LocalServers.h"
#include "support/TempDir.h"

namespace tarnwell::run {
namespace {

namespace fs = std::filesystem;

// Skips the test, rather than failing it, when the FTP fixture cannot run, and prints the reason;
// do-while(false) makes the macro a single statement that also works after an if without braces.
#define REQUIRE_FTP_SERVER()                                        \
    do {                                                            \
        const std::string why = FtpTestServer::unavailableReason(); \
        if (!why.empty()) GTEST_SKIP() << why;                      \
    } while (false)
using test::FtpTestServer;
using test::readFile;
using test::writeFile;
using Lines = std::vector<std::string>;

// Each test gets a fresh temporary folder, log and settings, plus a Trace built on both; file is
// the local catalogue path that FTPSend uploads.
class FtpUploadTest : public ::testing::Test {
protected:
    void SetUp() override { file = dir.folder() + "YML_for_import.xml"; }

    // The servers' certificates are signed by the tests' authority, which this
    // upload trusts.
    bool send(const std::string& access) {
        // The tests' authority is passed only when the FTP fixture is available; otherwise ca
        // stays empty, as in the port test, which runs without any server.
        const std::string ca =
            FtpTestServer::unavailableReason().empty() ? test::TestAuthority::shared().cert() : "";
        // FtpTrust carries the settings and the ini path, so an accepted self-signed fingerprint
        // ends up both in settings.values() and in tarnwell.ini, as the certificate tests check.
        return FTPSend(file, access, log, trace, FtpTrust{settings, ini(), ca});
    }
    // As the program does: only the system's trust store.
    bool sendTrustingTheSystem(const std::string& access) {
        // Without the authority, a server signed by it is as unknown as a self-signed one, so this
        // path exercises remembering or refusing a certificate.
        return FTPSend(file, access, log, trace, FtpTrust{settings, ini()});
    }
    std::string ini() const { return dir.folder() + "tarnwell.ini"; }

    bool logHas(const std::string& part) const {
        for (const auto& line : log.logLines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    Lines texts() const {
        Lines result;
        // substr(23) drops a fixed-width prefix from each log line and keeps the text that starts
        // with a space; every line must be at least 23 characters long, or substr throws
        // std::out_of_range.
        for (const auto& line : log.logLines()) result.push_back(line.substr(23));
        return result;
    }

    // The five lines of the access string's pieces, logged with Debug.
    static Lines pieces(const FtpTestServer& server, const std::string& folder) {
        // Lines in this order: login, masked password, server, port, then the folder with a
        // leading slash, for example "/missing/" for access("missing/").
        return {" FTPSendLogin: tarnwellftp", " FTPSendPass: *****", " FTPSendServer: 127.0.0.1",
                " FTPSendPort: " + std::to_string(server.port()), " FTPSendCatalog: " + folder};
    }

    // Takes a by value, so the caller's list is copied and extended, which lets an expectation
    // read as join(pieces(...), {...}).
    static Lines join(Lines a, const Lines& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // Declaration order matters: trace is built from log and settings, so both must be declared
    // before it.
    test::TempDir dir;
    std::string file;
    base::RunLog log;
    base::ShopSettings settings;
    base::Trace trace{log, settings};
};

// A catalogue big enough for many reads and TLS records, with CR LF and UTF-8.
std::string catalogue(char variant) {
    // 20,000 offers, each with Cyrillic text and CR LF, give a body of roughly 900 KB; the variant
    // character makes every upload's content differ, so a file left over from an earlier upload
    // cannot match.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    for (int i = 0; i < 20000; ++i)
        text += "<offer id=\"" + std::to_string(i) + "\">Товар " + variant + "</offer>\r\n";
    return text;
}

// With Debug on, the log holds the five access pieces and then four step lines; the upload leaves
// no .part file, adds no message line, and no log line contains the password.
TEST_F(FtpUploadTest, UploadsOverTlsLoggingEveryStepWithDebug) {
    REQUIRE_FTP_SERVER();
    FtpTestServer server;
    settings.setDebug(true);
    writeFile(file, catalogue('a'));

    EXPECT_TRUE(send(server.access()));

    EXPECT_EQ(texts(),
              join(pieces(server, "/"),
                   {" FTPSendFileName: YML_for_import.xml to 127.0.0.1/", " Отправка файла по FTP",
                    " Файл успешно загружен", " Завершили сеанс FTP"}));
    // A byte-for-byte comparison, so any change to the CR LF endings or the UTF-8 text would fail
    // here.
    EXPECT_EQ(readFile(server.root() / "YML_for_import.xml"), catalogue('a'));
    EXPECT_FALSE(fs::exists(server.root() / "YML_for_import.xml.part"));
    EXPECT_TRUE(log.msgLines().empty());
    for (const auto& line : log.logLines())
        EXPECT_EQ(line.find(FtpTestServer::kPassword), std::string::npos) << line;

    // The next upload replaces the file; without Debug only the file line remains.
    settings.setDebug(false);
    log.clear();
    writeFile(file, "short");
    // Writing "short" over the 900 KB file checks that the old content is replaced as a whole,
    // with no tail of it left behind.
    send(server.access());
    EXPECT_EQ(texts(), Lines({" FTPSendFileName: YML_for_import.xml to 127.0.0.1/"}));
    EXPECT_EQ(readFile(server.root() / "YML_for_import.xml"), "short");
}

// Over TLS 1.3 a careless close of the data connection loses the file's end
// now and then; every upload must arrive whole.
TEST_F(FtpUploadTest, RepeatedUploadsArriveWhole) {
    REQUIRE_FTP_SERVER();
    FtpTestServer server;
    // Six uploads in a row, each with different content; SCOPED_TRACE labels any failure with its
    // variant.
    for (const char variant : {'a', 'b', 'c', 'd', 'e', 'f'}) {
        SCOPED_TRACE(variant);
        log.clear();
        writeFile(file, catalogue(variant));
        send(server.access());
        EXPECT_EQ(texts(), Lines({" FTPSendFileName: YML_for_import.xml to 127.0.0.1/"}));
        EXPECT_EQ(readFile(server.root() / "YML_for_import.xml"), catalogue(variant));
    }
}

TEST_F(FtpUploadTest, UploadsIntoAFolderOfTheAccessString) {
    REQUIRE_FTP_SERVER();
    FtpTestServer server;
    server.makeFolder("out");
    server.makeFolder("flat");  // stays empty: no separator is added
    writeFile(file, "<yml_catalog/>");

    // access("flat") has no trailing slash, so the folder is prefixed to the file name as it
    // stands and the file lands in the root as flatYML_for_import.xml.
    send(server.access("out/"));
    send(server.access("flat"));

    EXPECT_EQ(readFile(server.root() / "out" / "YML_for_import.xml"), "<yml_catalog/>");
    EXPECT_EQ(readFile(server.root() / "flatYML_for_import.xml"), "<yml_catalog/>");
    EXPECT_EQ(texts(), Lines({" FTPSendFileName: YML_for_import.xml to 127.0.0.1/out/",
                              " FTPSendFileName: YML_for_import.xml to 127.0.0.1/flat"}));
}

TEST_F(FtpUploadTest, AMissingFolderIsLoggedNotThrown) {
    REQUIRE_FTP_SERVER();
    FtpTestServer server;
    writeFile(file, "<yml_catalog/>");
    settings.setDebug(true);

    EXPECT_FALSE(send(server.access("missing/")));

    const Lines lines = texts();
    // Ten lines: five pieces, the file name, the send step, the error, the Err line carrying the
    // server's 553 reply, and the end of session.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 7),
              join(pieces(server, "/missing/"),
                   {" FTPSendFileName: YML_for_import.xml to 127.0.0.1/missing/",
                    " Отправка файла по FTP"}));
    EXPECT_EQ(lines[7], " Ошибка отправки файла по FTP");
    EXPECT_EQ(lines[8], " Err: Failed FTP upload: 553 (server: 553 Could not create file.)");
    EXPECT_EQ(lines[9], " Завершили сеанс FTP");  // logged in: no " Ошибка авторизации FTP"
    EXPECT_EQ(log.msgLines(), Lines({"Ошибка отправки файла по FTP"}));
}

TEST_F(FtpUploadTest, AMissingLocalFileIsAnUploadError) {
    REQUIRE_FTP_SERVER();
    FtpTestServer server;
    settings.setDebug(true);

    // No local file was written, so the upload fails after login; the lines follow the same order
    // as for a missing folder, and nothing reaches the server.
    EXPECT_FALSE(send(server.access()));

    const Lines lines = texts();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[7], " Ошибка отправки файла по FTP");
    EXPECT_EQ(lines[8], " Err: Cannot open file \"" + file + "\": No such file or directory");
    EXPECT_EQ(lines[9], " Завершили сеанс FTP");
    EXPECT_EQ(log.msgLines(), Lines({"Ошибка отправки файла по FTP"}));
    EXPECT_FALSE(fs::exists(server.root() / "YML_for_import.xml"));
}

// Failures during connection or login add an authorization error line after the Err line, giving
// eleven lines, and each case's error fragment must appear somewhere in the Err line.
TEST_F(FtpUploadTest, ConnectionFailuresAreLoggedAsSuch) {
    REQUIRE_FTP_SERVER();
    FtpTestServer withTls;
    FtpTestServer withoutTls(FtpTestServer::Security::None);
    writeFile(file, "<yml_catalog/>");
    struct Case {
        std::string name;
        std::string access;
        std::string error;  // part of the " Err: " line
    };
    const std::vector<Case> cases = {
        {"wrong password", withTls.access("", "wrong@pass:word"), "530"},
        {"server without TLS", withoutTls.access(), "SSL"},
        {"nobody listening", "ftp://tarnwellftp:x@127.0.0.1:1/", "127.0.0.1"},
    };
    settings.setDebug(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_FALSE(send(c.access));
        const Lines lines = texts();
        ASSERT_EQ(lines.size(), 11u);
        EXPECT_EQ(lines[6], " Отправка файла по FTP");
        EXPECT_EQ(lines[7], " Ошибка отправки файла по FTP");
        // rfind with position 0 only checks whether the line starts with " Err: ".
        EXPECT_EQ(lines[8].rfind(" Err: ", 0), 0u) << lines[8];
        EXPECT_NE(lines[8].find(c.error), std::string::npos) << lines[8];
        EXPECT_EQ(lines[9], " Ошибка авторизации FTP");
        EXPECT_EQ(lines[10], " Завершили сеанс FTP");
        EXPECT_EQ(log.msgLines(), Lines({"Ошибка отправки файла по FTP"}));
    }
    EXPECT_FALSE(fs::exists(withTls.root() / "YML_for_import.xml"));
    EXPECT_FALSE(fs::exists(withoutTls.root() / "YML_for_import.xml"));
}

// The server stores at most 64 KB, so the upload breaks off; the live file keeps its earlier
// content and no .part file is left, so the upload is written under the .part name and is moved
// over the live file only after the transfer completes. Without Debug, only three lines are
// logged.
TEST_F(FtpUploadTest, ATransferBrokenOffMidwayLeavesTheLiveFileWhole) {
    REQUIRE_FTP_SERVER();
    // The server cannot store more than 64 KB: the 900 KB upload breaks off.
    FtpTestServer server(FtpTestServer::Security::Tls, 64 * 1024);
    const fs::path live = server.root() / "YML_for_import.xml";
    writeFile(live, catalogue('a').substr(0, 1000));  // yesterday's, small
    writeFile(file, catalogue('b'));

    EXPECT_FALSE(send(server.access()));

    EXPECT_EQ(readFile(live), catalogue('a').substr(0, 1000));
    EXPECT_FALSE(fs::exists(server.root() / "YML_for_import.xml.part"));
    const Lines lines = texts();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], " Ошибка отправки файла по FTP");
    EXPECT_EQ(lines[2].rfind(" Err: ", 0), 0u) << lines[2];
    EXPECT_EQ(log.msgLines(), Lines({"Ошибка отправки файла по FTP"}));
}

// A folder named like the catalogue makes the final rename (RNTO) fail; the folder and its content
// survive, and the part file is removed.
TEST_F(FtpUploadTest, ARefusedRenameLeavesTheLiveFileAndRemovesThePart) {
    REQUIRE_FTP_SERVER();
    FtpTestServer server;
    // A folder of the catalogue's name cannot be replaced by a file.
    server.makeFolder("YML_for_import.xml");
    writeFile(server.root() / "YML_for_import.xml" / "keep", "kept");
    writeFile(file, catalogue('c'));

    EXPECT_FALSE(send(server.access()));

    EXPECT_EQ(readFile(server.root() / "YML_for_import.xml" / "keep"), "kept");
    EXPECT_FALSE(fs::exists(server.root() / "YML_for_import.xml.part"));
    const Lines lines = texts();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], " Ошибка отправки файла по FTP");
    EXPECT_NE(lines[2].find("RNTO"), std::string::npos) << lines[2];
}

// With only the system's trust, the first self-signed certificate is accepted: its SHA-256
// fingerprint is stored in settings and written to the ini as FTPCert, the log says it was
// accepted, and one message names it. The second upload then runs silently.
TEST_F(FtpUploadTest, TheFirstUntrustedCertificateIsAcceptedAndRemembered) {
    REQUIRE_FTP_SERVER();
    FtpTestServer server(FtpTestServer::Security::TlsSelfSigned);
    writeFile(file, "<yml_catalog/>");
    const std::string fingerprint = server.fingerprint();
    ASSERT_FALSE(fingerprint.empty());

    EXPECT_TRUE(sendTrustingTheSystem(server.access()));

    EXPECT_EQ(readFile(server.root() / "YML_for_import.xml"), "<yml_catalog/>");
    EXPECT_EQ(settings.values().ftpCert, fingerprint);
    EXPECT_NE(readFile(ini()).find("FTPCert=" + fingerprint), std::string::npos);
    EXPECT_TRUE(logHas(" Сертификат FTP-сервера не подтверждён: "));
    EXPECT_TRUE(logHas(" Принят сертификат FTP-сервера: SHA-256 " + fingerprint));
    EXPECT_TRUE(logHas("127.0.0.1"));
    ASSERT_EQ(log.msgLines().size(), 1u);
    EXPECT_NE(log.msgLines()[0].find(fingerprint), std::string::npos) << log.msgLines()[0];

    // From now on that certificate is simply the shop's server.
    log.clear();
    writeFile(file, "<yml_catalog>2</yml_catalog>");
    EXPECT_TRUE(sendTrustingTheSystem(server.access()));
    EXPECT_EQ(readFile(server.root() / "YML_for_import.xml"), "<yml_catalog>2</yml_catalog>");
    EXPECT_EQ(texts(), Lines({" FTPSendFileName: YML_for_import.xml to 127.0.0.1/"}));
    EXPECT_TRUE(log.msgLines().empty());
}

// After the first server's certificate is remembered, a second server with a different fingerprint
// is refused right after AUTH TLS, so neither USER nor PASS reaches it and the stored fingerprint
// stays unchanged; the detailed message is also the Err line.
TEST_F(FtpUploadTest, ADifferentCertificateIsRefusedBeforeThePasswordIsSent) {
    REQUIRE_FTP_SERVER();
    FtpTestServer shops(FtpTestServer::Security::TlsSelfSigned);
    FtpTestServer impostor(FtpTestServer::Security::TlsSelfSigned);
    writeFile(file, "<yml_catalog/>");
    ASSERT_TRUE(sendTrustingTheSystem(shops.access()));
    // The server's log shows the login of an accepted upload...
    EXPECT_NE(shops.protocolLog().find("PASS"), std::string::npos) << shops.protocolLog();

    log.clear();
    settings.setDebug(true);
    EXPECT_FALSE(sendTrustingTheSystem(impostor.access()));

    // ...and none at all on the other server: the TLS handshake was the end.
    const std::string protocol = impostor.protocolLog();
    EXPECT_NE(protocol.find("AUTH TLS"), std::string::npos) << protocol;
    EXPECT_EQ(protocol.find("USER"), std::string::npos) << protocol;
    EXPECT_EQ(protocol.find("PASS"), std::string::npos) << protocol;
    EXPECT_FALSE(fs::exists(impostor.root() / "YML_for_import.xml"));
    EXPECT_EQ(settings.values().ftpCert, shops.fingerprint());
    EXPECT_NE(readFile(ini()).find("FTPCert=" + shops.fingerprint()), std::string::npos);

    const Lines messages = log.msgLines();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Ошибка отправки файла по FTP");
    EXPECT_NE(messages[1].find("SHA-256 " + impostor.fingerprint()), std::string::npos);
    EXPECT_NE(messages[1].find("Пароль не отправлен"), std::string::npos);
    EXPECT_NE(messages[1].find("«Мой магазин»"), std::string::npos);
    const Lines lines = texts();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[7], " Ошибка отправки файла по FTP");
    EXPECT_EQ(lines[8], " Err: " + messages[1]);
    EXPECT_EQ(lines[9], " Завершили сеанс FTP");

    // Cleared in the store dialog: the next upload accepts the new certificate.
    settings.saveFtpCert(ini(), "");
    log.clear();
    EXPECT_TRUE(sendTrustingTheSystem(impostor.access()));
    EXPECT_EQ(settings.values().ftpCert, impostor.fingerprint());
    EXPECT_EQ(readFile(impostor.root() / "YML_for_import.xml"), "<yml_catalog/>");
}

// A certificate that the authority vouches for is neither remembered nor written to an ini file,
// and an unrelated stored fingerprint does not block it.
TEST_F(FtpUploadTest, ATrustedCertificatePassesWithoutBeingRemembered) {
    REQUIRE_FTP_SERVER();
    FtpTestServer server;  // signed by the tests' authority
    writeFile(file, "<yml_catalog/>");

    EXPECT_TRUE(send(server.access()));
    EXPECT_EQ(settings.values().ftpCert, "");
    EXPECT_FALSE(fs::exists(ini()));
    EXPECT_TRUE(log.msgLines().empty());

    // A remembered certificate of another server does not stand in the way.
    settings.saveFtpCert(ini(), "00:11:22");
    log.clear();
    EXPECT_TRUE(send(server.access()));
    EXPECT_EQ(texts(), Lines({" FTPSendFileName: YML_for_import.xml to 127.0.0.1/"}));
    EXPECT_EQ(settings.values().ftpCert, "00:11:22");

    // Without the authority the same server is an unknown one, and refused.
    EXPECT_FALSE(sendTrustingTheSystem(server.access()));
    // The search starts at the last AUTH TLS in the server's log, so it checks only the refused
    // attempt and not the two earlier uploads, which did send PASS.
    EXPECT_EQ(server.protocolLog().find("PASS", server.protocolLog().rfind("AUTH TLS")),
              std::string::npos);
}

// No REQUIRE_FTP_SERVER here: the port fails to parse before any connection, so ConversionError is
// thrown even with no server, and nothing is logged even with Debug on.
TEST_F(FtpUploadTest, AnUnparseablePortThrowsBeforeAnyLine) {
    writeFile(file, "<yml_catalog/>");
    settings.setDebug(true);
    EXPECT_THROW(send("ftp://tarnwellftp:pw@127.0.0.1:ftp/"), base::ConversionError);
    EXPECT_THROW(send(""), base::ConversionError);
    EXPECT_TRUE(log.logLines().empty());
}

}  // namespace
}  // namespace tarnwell::run
