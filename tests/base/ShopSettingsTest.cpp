#include "base/ShopSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/RunLog.h"
#include "base/ShopForm.h"
#include "base/TextRoutines.h"
#include "support/TempDir.h"

namespace tarnwell::base {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

constexpr std::size_t kTimestampLength = 23;  // "dd.mm.yyyy hh:nn:ss.zzz"

bool operator==(const ShopValues& a, const ShopValues& b) {
    return a.debug == b.debug && a.autoStart == b.autoStart && a.name == b.name &&
           a.company == b.company && a.url == b.url && a.enFtp == b.enFtp &&
           a.accessFtp == b.accessFtp && a.ftpCert == b.ftpCert;
}

class ShopSettingsTest : public ::testing::Test {
protected:
    // The texts of the log lines, without their timestamps.
    std::vector<std::string> logTexts() const {
        std::vector<std::string> texts;
        for (const auto& line : m_log.logLines()) texts.push_back(line.substr(kTimestampLength));
        return texts;
    }

    TempDir m_dir;
    std::string m_path = (m_dir.path() / "tarnwell.ini").string();
    RunLog m_log;
    ShopSettings m_settings;
};

TEST_F(ShopSettingsTest, MissingFileGivesDefaultsAndOnlyTheDebugLine) {
    m_settings.assign({true, true, "x", "y", "z", true, "w", "v"});
    m_settings.load(m_path, m_log);
    EXPECT_TRUE(m_settings.values() == DefaultShopValues());
    EXPECT_FALSE(m_settings.debug());
    EXPECT_EQ(logTexts(), std::vector<std::string>{" Debug: No"});

    const ShopValues defaults = DefaultShopValues();
    EXPECT_EQ(defaults.name, "Мой магазин");
    EXPECT_EQ(defaults.company, "Мой магазин. Крутейшие товары");
    EXPECT_EQ(defaults.url, kDefaultShopUrl);
    EXPECT_EQ(defaults.accessFtp, "");
    EXPECT_FALSE(std::filesystem::exists(m_path)) << "loading creates nothing";
}

TEST_F(ShopSettingsTest, LoadReadsEveryKeyAndLogsDebug) {
    writeFile(m_path,
              "[APPLICATION]\r\nDebug=1\r\nAuto=1\r\n[SHOP]\r\nName=Лавка\r\nCompany=ООО Лавка\r\n"
              "URL=https://lavka.example/\r\nEnFTP=1\r\nAccessFTP=ftp://u:p@h:21/\r\n");
    m_settings.load(m_path, m_log);
    EXPECT_TRUE(m_settings.values() ==
                (ShopValues{true, true, "Лавка", "ООО Лавка", "https://lavka.example/", true,
                            "ftp://u:p@h:21/", ""}));
    EXPECT_TRUE(m_settings.debug());
    EXPECT_EQ(logTexts(), std::vector<std::string>{" Debug: Yes"});
}

TEST_F(ShopSettingsTest, FlagIsAnyNonZeroWholeNumber) {
    const struct {
        const char* text;
        bool expected;
    } cases[] = {{"0", false}, {"1", true}, {"2", true}, {"-1", true}, {"abc", false}, {"", false}};
    for (const auto& c : cases) {
        writeFile(m_path, std::string("[APPLICATION]\nDebug=") + c.text + "\nAuto=" + c.text +
                              "\n[SHOP]\nEnFTP=" + c.text + "\n");
        m_settings.load(m_path, m_log);
        const ShopValues values = m_settings.values();
        EXPECT_EQ(values.debug, c.expected) << c.text;
        EXPECT_EQ(values.autoStart, c.expected) << c.text;
        EXPECT_EQ(values.enFtp, c.expected) << c.text;
        EXPECT_EQ(m_settings.debug(), c.expected) << c.text;
    }
}

TEST_F(ShopSettingsTest, SaveCreatesShopSectionFirstInDialogOrder) {
    m_settings.assign(
        {false, true, "Лавка", "ООО Лавка", "https://lavka.example/", true, "ftp://u:p@h:21/", ""});
    m_settings.save(m_path);
    EXPECT_EQ(readFile(m_path),
              "[SHOP]\r\nName=Лавка\r\nURL=https://lavka.example/\r\nCompany=ООО Лавка\r\n"
              "EnFTP=1\r\nAccessFTP=ftp://u:p@h:21/\r\n\r\n[APPLICATION]\r\nDebug=0\r\nAuto=1\r\n");
    const auto perms = std::filesystem::status(m_path).permissions() & std::filesystem::perms::all;
    EXPECT_EQ(perms, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(ShopSettingsTest, SaveOverWindowsFileKeepsForeignLinesAndRoundTrips) {
    // Windows-1251: "; Настройки" and Name=Лавка.
    writeFile(m_path,
              "; \xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8\r\n[SHOP]\r\nName=\xCB\xE0\xE2\xEA\xE0\r\n"
              "Phone=123\r\n[APPLICATION]\r\nDebug=1\r\n");
    m_settings.load(m_path, m_log);
    ShopValues values = m_settings.values();
    EXPECT_EQ(values.name, "Лавка");
    values.accessFtp = "ftp://user:p@ss:w@rd@ftp.lavka.example:2121/";
    values.debug = false;
    m_settings.assign(values);
    m_settings.save(m_path);

    EXPECT_EQ(readFile(m_path),
              "; Настройки\r\n[SHOP]\r\nName=Лавка\r\nPhone=123\r\n"
              "URL=https://shop.example.com/\r\nCompany=Мой магазин. Крутейшие товары\r\n"
              "EnFTP=0\r\nAccessFTP=ftp://user:p@ss:w@rd@ftp.lavka.example:2121/\r\n"
              "[APPLICATION]\r\nDebug=0\r\nAuto=0\r\n");
    ShopSettings reread;
    reread.load(m_path, m_log);
    EXPECT_TRUE(reread.values() == values);
}

TEST_F(ShopSettingsTest, TheAcceptedFtpCertificateIsKeptAndCanBeCleared) {
    writeFile(m_path, "[SHOP]\r\nName=Лавка\r\n");
    m_settings.load(m_path, m_log);
    m_settings.saveFtpCert(m_path, "AB:CD:EF");
    EXPECT_EQ(m_settings.values().ftpCert, "AB:CD:EF");
    EXPECT_EQ(readFile(m_path), "[SHOP]\r\nName=Лавка\r\nFTPCert=AB:CD:EF\r\n");

    ShopSettings reread;
    reread.load(m_path, m_log);
    EXPECT_EQ(reread.values().ftpCert, "AB:CD:EF");

    // Cleared in the store dialog: the key stays, empty.
    ShopValues values = reread.values();
    values.ftpCert.clear();
    reread.assign(values);
    reread.save(m_path);
    reread.load(m_path, m_log);
    EXPECT_EQ(reread.values().ftpCert, "");
    EXPECT_NE(readFile(m_path).find("FTPCert=\r\n"), std::string::npos);
}

TEST_F(ShopSettingsTest, MaxFeedMbFallsBackToTheDefaultUnlessPositive) {
    const struct {
        const char* line;
        int expected;
    } cases[] = {{"", kDefaultMaxFeedMb},
                 {"MaxFeedMB=1\n", 1},
                 {"MaxFeedMB=4096\n", 4096},
                 {"MaxFeedMB=0\n", kDefaultMaxFeedMb},
                 {"MaxFeedMB=-5\n", kDefaultMaxFeedMb},
                 {"MaxFeedMB=lots\n", kDefaultMaxFeedMb}};
    for (const auto& c : cases) {
        writeFile(m_path, std::string("[APPLICATION]\n") + c.line);
        m_settings.load(m_path, m_log);
        EXPECT_EQ(m_settings.values().maxFeedMb, c.expected) << c.line;
    }
    EXPECT_EQ(kDefaultMaxFeedMb, 2048);
    // Only ever written by hand: a save keeps the line as it is.
    writeFile(m_path, "[APPLICATION]\nMaxFeedMB=7\n");
    m_settings.load(m_path, m_log);
    m_settings.save(m_path);
    EXPECT_NE(readFile(m_path).find("MaxFeedMB=7"), std::string::npos);
}

TEST_F(ShopSettingsTest, DebugCopiesStayInStep) {
    m_settings.assign({true, false, "", "", "", false, "", ""});
    EXPECT_TRUE(m_settings.debug());
    m_settings.setDebug(false);
    EXPECT_FALSE(m_settings.values().debug);
    EXPECT_FALSE(m_settings.debug());
}

TEST_F(ShopSettingsTest, MaxDropIsReadAndKeptWhenTheShopFormSaves) {
    const struct {
        const char* file;
        int maxDrop;
    } cases[] = {
        {"", kDefaultMaxDrop},
        {"[APPLICATION]\r\nMaxDrop=12\r\n", 12},
        {"[APPLICATION]\r\nMaxDrop=0\r\n", 0},
        {"[APPLICATION]\r\nMaxDrop=-4\r\n", kDefaultMaxDrop},
        {"[APPLICATION]\r\nMaxDrop=много\r\n", kDefaultMaxDrop},
    };
    for (const auto& c : cases) {
        writeFile(m_path, c.file);
        m_settings.load(m_path, m_log);
        EXPECT_EQ(m_settings.values().maxDrop, c.maxDrop) << c.file;
    }

    writeFile(m_path, "[APPLICATION]\r\nMaxDrop=12\r\n");
    m_settings.load(m_path, m_log);
    SaveShopForm(LoadShopForm(m_settings.values(), {}).form, m_settings, m_path);
    EXPECT_EQ(m_settings.values().maxDrop, 12);
    EXPECT_NE(readFile(m_path).find("MaxDrop=12"), std::string::npos);
}

TEST(ParseAccessFTPTest, TakesTheStringApart) {
    const struct {
        const char* access;
        FtpAccess expected;
    } cases[] = {
        {"ftp://user:secret@ftp.example.com:21/", {"user", "secret", "ftp.example.com", 21, "/"}},
        // Without the prefix the first five characters go.
        {"ftpuser:secret@host:21/", {"er", "secret", "host", 21, "/"}},
        // The password runs to the last "@" and may hold ":"; the login ends at the first ":".
        {"ftp://user:p@ss:w@rd@host:21/", {"user", "p@ss:w@rd", "host", 21, "/"}},
        {"ftp://us:er:pw@host:21/", {"us", "er:pw", "host", 21, "/"}},
        {"ftp://user:pw@host:2121/out/", {"user", "pw", "host", 2121, "/out/"}},
    };
    for (const auto& c : cases) {
        const FtpAccess got = ParseAccessFTP(c.access);
        EXPECT_EQ(got.login, c.expected.login) << c.access;
        EXPECT_EQ(got.password, c.expected.password) << c.access;
        EXPECT_EQ(got.host, c.expected.host) << c.access;
        EXPECT_EQ(got.port, c.expected.port) << c.access;
        EXPECT_EQ(got.folder, c.expected.folder) << c.access;
    }
}

TEST(ParseAccessFTPTest, PortThatIsNotANumberThrows) {
    const struct {
        const char* access;
        const char* message;
    } cases[] = {{"", "'' is not a valid integer value"},
                 {"ftp://user:pw@host:abc/", "'abc' is not a valid integer value"}};
    for (const auto& c : cases) {
        try {
            ParseAccessFTP(c.access);
            ADD_FAILURE() << "no error for '" << c.access << "'";
        } catch (const base::ConversionError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace tarnwell::base
