// The feed download against a real local web server (plain and TLS).

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/DownloadFeeds.h"
#include "run/HttpClient.h"
#include "support/DbFixture.h"
#include "support/LocalServers.h"

namespace tarnwell::run {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;
using Lines = std::vector<std::string>;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

constexpr const char* kCookieFeed =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<yml_catalog>cookie</yml_catalog>\n";

class DownloadFeedsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = test::HttpTestServer::unavailableReason();
        if (!why.empty()) GTEST_SKIP() << why;
        server = std::make_unique<test::HttpTestServer>();
    }

    // Adds an enabled XML supplier; ids follow the order of the calls.
    void addSupplier(const std::string& name, const std::string& link, int en = 1,
                     const std::string& type = "xml") {
        db.sql("INSERT INTO supplier (name, link, type, utf, margin, en) VALUES ('" + name +
               "', '" + link + "', '" + type + "', 0, '1000000:1.2;', " + std::to_string(en) + ")");
    }
    std::string feed(int id) const { return db.ctx->feedPath(id); }

    test::DbFixture db;
    std::unique_ptr<test::HttpTestServer> server;
};

TEST_F(DownloadFeedsTest, StoresEachEnabledXmlFeedByteForByte) {
    // Windows-1251 letters, CR LF, a NUL and a byte that is no UTF-8.
    const std::string body = std::string("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n") +
                             "<name>\xCF\xF0\xE8\xE2\xE5\xF2</name>\r\n" + std::string(1, '\0') +
                             "\xFF tail";
    writeFile(server->root() / "feed.xml", body);
    addSupplier("Alpha", server->url("/feed.xml"));
    addSupplier("Off", server->url("/feed.xml"), 0);
    addSupplier("Sheets", server->url("/feed.xml"), 1, "excel");

    HttpClient http;
    DownloadFeeds(*db.ctx, http);

    EXPECT_EQ(readFile(feed(1)), body);
    EXPECT_FALSE(fs::exists(feed(2)));
    EXPECT_FALSE(fs::exists(feed(3)));
    EXPECT_FALSE(fs::exists(feed(1) + ".part"));
    EXPECT_EQ(db.logTexts(), Lines({" Качаем XML файлы поставщиков",
                                    " Качаем файл: " + server->url("/feed.xml")}));
    EXPECT_EQ(db.log.msgLines(), Lines({"Качаем XML файлы поставщиков"}));
}

TEST_F(DownloadFeedsTest, FollowsRedirectsAndKeepsCookiesAcrossSuppliersAndRuns) {
    addSupplier("Redirected", server->url("/redirect?to=/set-cookie"));
    addSupplier("NeedsCookie", server->url("/need-cookie"));

    HttpClient http;
    DownloadFeeds(*db.ctx, http);
    EXPECT_EQ(readFile(feed(1)), kCookieFeed);
    EXPECT_EQ(readFile(feed(2)), kCookieFeed);

    // The next run of the same program still has the cookie.
    fs::remove(feed(2));
    db.sql("UPDATE supplier SET en=0 WHERE id=1");
    DownloadFeeds(*db.ctx, http);
    EXPECT_EQ(readFile(feed(2)), kCookieFeed);

    // Without the cookie the server refuses.
    HttpClient fresh;
    std::ostringstream out;
    try {
        fresh.get(server->url("/need-cookie"), out);
        FAIL() << "no error without the cookie";
    } catch (const TransferError& e) {
        EXPECT_STREQ(e.what(), "HTTP 403 Forbidden");
    }
    EXPECT_EQ(out.str(), "");  // an error page is never taken for a feed
}

TEST_F(DownloadFeedsTest, ErrorStatusKeepsThePreviousFeed) {
    for (const bool previous : {true, false}) {
        SCOPED_TRACE(previous ? "with a previous feed" : "without one");
        test::DbFixture fresh;
        fresh.sql("INSERT INTO supplier (name, link, type, en) VALUES ('Gone', '" +
                  server->url("/status/404") + "', 'xml', 1)");
        const std::string path = fresh.ctx->feedPath(1);
        if (previous) writeFile(path, "<yml_catalog>yesterday</yml_catalog>");

        HttpClient http;
        DownloadFeeds(*fresh.ctx, http);

        std::vector<std::string> expected = {
            " Качаем XML файлы поставщиков", " Качаем файл: " + server->url("/status/404"),
            " Ошибка. Поставщик: Gone", " Err: HTTP 404 Not Found"};
        if (previous) expected.push_back(" Используется предыдущий файл: " + path);
        EXPECT_EQ(fresh.logTexts(), expected);
        EXPECT_EQ(fresh.log.msgLines(),
                  Lines({"Качаем XML файлы поставщиков", "Ошибка. Поставщик: Gone"}));
        if (previous)
            EXPECT_EQ(readFile(path), "<yml_catalog>yesterday</yml_catalog>");
        else
            EXPECT_FALSE(fs::exists(path));
        EXPECT_FALSE(fs::exists(path + ".part"));
    }
}

TEST_F(DownloadFeedsTest, EachBadAddressIsItsSuppliersErrorAndTheNextOneIsFetched) {
    struct Case {
        std::string link;
        std::string message;  // part of the " Err: " line
    };
    const std::vector<Case> cases = {
        {server->url("/redirect-loop"), "Maximum (10) redirects followed"},
        {server->url("/stall"), "Operation too slow"},
        {server->url("/truncated"), "transfer closed with 981 bytes remaining"},
        {server->url("/ftp-redirect"),
         "Unsupported address \"ftp://127.0.0.1:1/feed.xml\": only http and https"},
        {"ftp://127.0.0.1:1/feed.xml", "only http and https addresses are fetched"},
        {"file:///etc/hostname", "only http and https addresses are fetched"},
        {"http://127.0.0.1:1/feed.xml", "127.0.0.1"},  // nobody listens on port 1
        {server->url("/status/500"), "HTTP 500 Internal Server Error"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        addSupplier("Bad" + std::to_string(i + 1), cases[i].link);
    writeFile(server->root() / "good.xml", "<yml_catalog/>");
    addSupplier("Good", server->url("/good.xml"));

    HttpClient::Limits limits;
    limits.stallSeconds = 2;
    HttpClient http(limits);
    DownloadFeeds(*db.ctx, http);

    const auto lines = db.logTexts();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].link);
        const std::string name = "Bad" + std::to_string(i + 1);
        const auto at = std::find(lines.begin(), lines.end(), " Ошибка. Поставщик: " + name);
        ASSERT_NE(at, lines.end());
        ASSERT_NE(at + 1, lines.end());
        EXPECT_TRUE((at + 1)->starts_with(" Err: ")) << *(at + 1);
        EXPECT_TRUE(contains(*(at + 1), cases[i].message)) << *(at + 1);
        EXPECT_FALSE(fs::exists(feed(static_cast<int>(i + 1))));
    }
    EXPECT_EQ(db.log.msgCount(), 1 + cases.size());
    EXPECT_EQ(readFile(feed(static_cast<int>(cases.size() + 1))), "<yml_catalog/>");
}

TEST_F(DownloadFeedsTest, HttpsWithASelfSignedCertificate) {
    test::HttpTestServer tls(true);
    writeFile(tls.root() / "feed.xml", "<yml_catalog>tls</yml_catalog>");
    addSupplier("Secure", tls.url("/feed.xml"));

    HttpClient http;
    DownloadFeeds(*db.ctx, http);

    EXPECT_EQ(readFile(feed(1)), "<yml_catalog>tls</yml_catalog>");
    EXPECT_EQ(db.log.msgCount(), 1u);
}

TEST_F(DownloadFeedsTest, SendsTheFixedHeadersAndStoresEncodedBodiesUnchanged) {
    HttpClient http;
    std::ostringstream headers;
    http.get(server->url("/headers"), headers);
    const std::string sent = headers.str();
    EXPECT_TRUE(contains(sent,
                         "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,"
                         "*/*;q=0.8\n"))
        << sent;
    EXPECT_TRUE(contains(sent, "User-Agent: Larkspur Application\n")) << sent;
    EXPECT_FALSE(contains(sent, "Accept-Encoding")) << sent;

    std::ostringstream gzipped;
    http.get(server->url("/gzip"), gzipped);
    ASSERT_GE(gzipped.str().size(), 2u);
    EXPECT_EQ(gzipped.str().substr(0, 2), "\x1F\x8B");  // still compressed
}

TEST_F(DownloadFeedsTest, WithDebugAnExistingFeedIsNotFetchedAgain) {
    db.settings.setDebug(true);
    writeFile(server->root() / "feed.xml", "<yml_catalog>new</yml_catalog>");
    addSupplier("Kept", server->url("/feed.xml"));
    addSupplier("Fetched", server->url("/feed.xml"));
    writeFile(feed(1), "old");

    HttpClient http;
    DownloadFeeds(*db.ctx, http);

    EXPECT_EQ(readFile(feed(1)), "old");
    EXPECT_EQ(readFile(feed(2)), "<yml_catalog>new</yml_catalog>");
    EXPECT_EQ(db.logTexts(),
              Lines({" Качаем XML файлы поставщиков",
                     " SQL: SELECT id, name, link, utf, margin FROM supplier WHERE en=1 AND "
                     "type='xml'",
                     " Качаем файл: " + server->url("/feed.xml")}));
}

TEST_F(DownloadFeedsTest, AMissingTmpFolderEndsTheRun) {
    addSupplier("Alpha", server->url("/feed.xml"));
    fs::remove_all(db.folder + "tmp");
    HttpClient http;
    EXPECT_THROW(DownloadFeeds(*db.ctx, http), std::runtime_error);
}

}  // namespace
}  // namespace tarnwell::run
