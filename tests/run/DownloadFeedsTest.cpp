// The feed download against a real local web server (plain and TLS).

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "import/RunContext.h"
#include "import/RunControl.h"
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

// Plain substring test, used where only part of an error text is fixed.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The body served by the cookie endpoints; both suppliers must receive it unchanged.
constexpr const char* kCookieFeed =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<yml_catalog><shop><offers><offer "
    "id=\"1\">cookie</offer></offers></shop></yml_catalog>\n";

// A small whole feed whose one offer is named mark.
std::string wholeFeed(const std::string& mark) {
    // The closing tag after the last offer lets it pass the whole-feed check that
    // OnlyAWholeFeedReplacesTheLastGoodOne exercises.
    return "<yml_catalog><shop><offers><offer id=\"1\"><name>" + mark +
           "</name></offer></offers></shop></yml_catalog>";
}

class DownloadFeedsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A non-empty reason means the local server cannot run here, so the test is skipped rather
        // than failed; the server is built only after this check.
        const std::string why = test::HttpTestServer::unavailableReason();
        if (!why.empty()) GTEST_SKIP() << why;
        server = std::make_unique<test::HttpTestServer>();
    }

    // Adds an enabled XML supplier; ids follow the order of the calls.
    void addSupplier(const std::string& name, const std::string& link, int en = 1,
                     const std::string& type = "xml") {
        // The values are pasted into the SQL text, so a name or link must not contain a quote.
        db.sql("INSERT INTO supplier (name, link, type, utf, margin, en) VALUES ('" + name +
               "', '" + link + "', '" + type + "', 0, '1000000:1.2;', " + std::to_string(en) + ")");
    }
    // The path the feed of supplier id is written to; tests also check that the side file path +
    // ".part" never remains.
    std::string feed(int id) const { return db.ctx->feedPath(id); }

    test::DbFixture db;
    std::unique_ptr<test::HttpTestServer> server;
};

TEST_F(DownloadFeedsTest, StoresEachEnabledXmlFeedByteForByte) {
    // Windows-1251 letters, CR LF, a NUL and a byte that is no UTF-8.
    const std::string body = std::string("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n") +
                             "<yml_catalog><shop><offers><offer id=\"1\">\r\n" +
                             "<name>\xCF\xF0\xE8\xE2\xE5\xF2</name>\r\n" + std::string(1, '\0') +
                             "\xFF tail</offer></offers></shop></yml_catalog>\r\n";
    // Only enabled xml suppliers are fetched: "Off" (en 0) and "Sheets" (type excel) must get no
    // file. The body must come back with every byte, line ending and NUL unchanged.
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
    // The heading and one line per fetched address; only the heading reaches the message lines.
    EXPECT_EQ(db.logTexts(), Lines({" Качаем XML файлы поставщиков",
                                    " Качаем файл: " + server->url("/feed.xml")}));
    EXPECT_EQ(db.log.msgLines(), Lines({"Качаем XML файлы поставщиков"}));
}

TEST_F(DownloadFeedsTest, FollowsRedirectsAndKeepsCookiesAcrossSuppliersAndRuns) {
    // The first address redirects to a page that sets a cookie, and the second refuses without
    // that cookie, so this order needs cookies shared across suppliers.
    addSupplier("Redirected", server->url("/redirect?to=/set-cookie"));
    addSupplier("NeedsCookie", server->url("/need-cookie"));

    // Cookies live in the HttpClient, so reusing the same object for the next DownloadFeeds call
    // keeps them.
    HttpClient http;
    DownloadFeeds(*db.ctx, http);
    EXPECT_EQ(readFile(feed(1)), kCookieFeed);
    EXPECT_EQ(readFile(feed(2)), kCookieFeed);

    // The next run of the same program still has the cookie.
    fs::remove(feed(2));
    // Supplier 1 is switched off so the second run fetches only the page that needs the cookie.
    db.sql("UPDATE supplier SET en=0 WHERE id=1");
    DownloadFeeds(*db.ctx, http);
    EXPECT_EQ(readFile(feed(2)), kCookieFeed);

    // Without the cookie the server refuses.
    HttpClient fresh;
    std::ostringstream out;
    // get writes the body to out; an error status throws TransferError with the status text
    // instead.
    try {
        fresh.get(server->url("/need-cookie"), out);
        FAIL() << "no error without the cookie";
    } catch (const TransferError& e) {
        EXPECT_STREQ(e.what(), "HTTP 403 Forbidden");
    }
    EXPECT_EQ(out.str(), "");  // an error page is never taken for a feed
}

TEST_F(DownloadFeedsTest, ErrorStatusKeepsThePreviousFeed) {
    // A fresh fixture on each pass keeps the supplier's id at 1 and its feed path separate.
    for (const bool previous : {true, false}) {
        SCOPED_TRACE(previous ? "with a previous feed" : "without one");
        test::DbFixture fresh;
        fresh.sql("INSERT INTO supplier (name, link, type, en) VALUES ('Gone', '" +
                  server->url("/status/404") + "', 'xml', 1)");
        const std::string path = fresh.ctx->feedPath(1);
        if (previous) writeFile(path, "<yml_catalog>yesterday</yml_catalog>");

        HttpClient http;
        DownloadFeeds(*fresh.ctx, http);

        // The failure is logged as the supplier's error plus the reason. Only when an old file
        // exists does a further line name it as still in use.
        std::vector<std::string> expected = {
            " Качаем XML файлы поставщиков", " Качаем файл: " + server->url("/status/404"),
            " Ошибка. Поставщик: Gone", " Err: HTTP 404 Not Found"};
        if (previous) expected.push_back(" Используется предыдущий файл: " + path);
        EXPECT_EQ(fresh.logTexts(), expected);
        // The message line joins the supplier's error and its reason with ": ".
        EXPECT_EQ(fresh.log.msgLines(), Lines({"Качаем XML файлы поставщиков",
                                               "Ошибка. Поставщик: Gone: HTTP 404 Not Found"}));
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
    // Each kind of failure, from redirect loops and stalls to refused schemes, a closed port and a
    // server error. Each must become only that supplier's error.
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
    writeFile(server->root() / "good.xml", wholeFeed("good"));
    addSupplier("Good", server->url("/good.xml"));

    // A 2-second stall limit lets the "/stall" case fail quickly.
    HttpClient::Limits limits;
    limits.stallSeconds = 2;
    HttpClient http(limits);
    DownloadFeeds(*db.ctx, http);

    const auto lines = db.logTexts();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].link);
        const std::string name = "Bad" + std::to_string(i + 1);
        // The line after each supplier's error line must carry the reason, and no file may exist
        // for that supplier.
        const auto at = std::find(lines.begin(), lines.end(), " Ошибка. Поставщик: " + name);
        ASSERT_NE(at, lines.end());
        ASSERT_NE(at + 1, lines.end());
        EXPECT_TRUE((at + 1)->starts_with(" Err: ")) << *(at + 1);
        EXPECT_TRUE(contains(*(at + 1), cases[i].message)) << *(at + 1);
        EXPECT_FALSE(fs::exists(feed(static_cast<int>(i + 1))));
    }
    // The heading plus one message per bad supplier; the good one adds none.
    EXPECT_EQ(db.log.msgCount(), 1 + cases.size());
    // The good supplier's id is cases.size() + 1, and it is fetched after all the failures.
    EXPECT_EQ(readFile(feed(static_cast<int>(cases.size() + 1))), wholeFeed("good"));
}

TEST_F(DownloadFeedsTest, HttpsWithASelfSignedCertificate) {
    // TLS with a certificate no client trusts.
    test::HttpTestServer tls(true);
    writeFile(tls.root() / "feed.xml", wholeFeed("tls"));
    addSupplier("Secure", tls.url("/feed.xml"));

    HttpClient http;
    DownloadFeeds(*db.ctx, http);

    // Fetched all the same, with one warning line that names the reason.
    EXPECT_EQ(readFile(feed(1)), wholeFeed("tls"));
    // The certificate warning is a log line only, not a message: heading, file line, warning.
    EXPECT_EQ(db.log.msgCount(), 1u);
    const Lines lines = db.logTexts();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[2].starts_with(
        " Сертификат сайта поставщика Secure не прошёл проверку, файл всё равно загружен: "))
        << lines[2];
    EXPECT_TRUE(contains(lines[2], "self-signed")) << lines[2];
}

TEST_F(DownloadFeedsTest, HttpsWithATrustedCertificateGivesNoWarning) {
    test::HttpTestServer tls(true, &test::TestAuthority::shared());
    writeFile(tls.root() / "feed.xml", wholeFeed("trusted"));
    addSupplier("Trusted", tls.url("/feed.xml"));

    HttpClient::Limits limits;
    // Trusting the test authority's certificate is what lets this download pass without the
    // warning line.
    limits.caFile = test::TestAuthority::shared().cert();
    HttpClient http(limits);
    DownloadFeeds(*db.ctx, http);

    EXPECT_EQ(readFile(feed(1)), wholeFeed("trusted"));
    EXPECT_EQ(db.logTexts(),
              Lines({" Качаем XML файлы поставщиков", " Качаем файл: " + tls.url("/feed.xml")}));
}

// Over the size limit (declared or not) or the total time limit, a download
// fails with its reason and the previous feed stays.
TEST_F(DownloadFeedsTest, TheSizeAndTimeLimitsFailTheDownload) {
    // About 3 MiB (3 << 20 = 3,145,728 bytes), three times the 1 MB limit set below. The
    // "/unsized" address serves it without a declared length, so the limit must also hold while
    // reading.
    std::string big = "<yml_catalog><shop><offers>";
    while (big.size() < (3u << 20)) big += "<offer id=\"1\"><name>x</name></offer>";
    big += "</offers></shop></yml_catalog>";
    writeFile(server->root() / "big.xml", big);
    struct Case {
        std::string link;
        std::string message;  // part of the " Err: " line
    };
    const std::vector<Case> cases = {
        {server->url("/big.xml"), "larger than the limit of 1 MB ([APPLICATION] MaxFeedMB)"},
        {server->url("/unsized/big.xml"),
         "larger than the limit of 1 MB ([APPLICATION] MaxFeedMB)"},
        {server->url("/slow"), "took longer than the limit of 2 seconds"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        addSupplier("Limited" + std::to_string(i + 1), cases[i].link);
        // Each supplier gets an old feed, so every failure must leave that file as it was.
        writeFile(feed(static_cast<int>(i + 1)), wholeFeed("yesterday"));
    }
    // Copy, change and assign back, so the other settings keep their values.
    base::ShopValues values = db.settings.values();
    values.maxFeedMb = 1;
    db.settings.assign(values);

    HttpClient::Limits limits;
    limits.totalSeconds = 2;  // the stall limit (300 s) never fires here
    HttpClient http(limits);
    DownloadFeeds(*db.ctx, http);

    const auto lines = db.logTexts();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].link);
        const std::string name = "Limited" + std::to_string(i + 1);
        const auto at = std::find(lines.begin(), lines.end(), " Ошибка. Поставщик: " + name);
        ASSERT_NE(at, lines.end());
        ASSERT_NE(at + 1, lines.end());
        EXPECT_TRUE(contains(*(at + 1), cases[i].message)) << *(at + 1);
        EXPECT_EQ(readFile(feed(static_cast<int>(i + 1))), wholeFeed("yesterday"));
        EXPECT_FALSE(fs::exists(feed(static_cast<int>(i + 1)) + ".part"));
    }

    // The default limit takes the same feed.
    db.settings.assign(base::ShopValues{});
    db.sql("UPDATE supplier SET en=0 WHERE id<>1");  // the slow one would take minutes
    HttpClient unhurried;
    // Default settings and limits, with only supplier 1 enabled, take the same 3 MiB body whole.
    DownloadFeeds(*db.ctx, unhurried);
    EXPECT_EQ(readFile(feed(1)), big);
}

TEST_F(DownloadFeedsTest, SendsTheFixedHeadersAndStoresEncodedBodiesUnchanged) {
    HttpClient http;
    std::ostringstream headers;
    // The "/headers" address answers with the request headers the client sent.
    http.get(server->url("/headers"), headers);
    const std::string sent = headers.str();
    EXPECT_TRUE(contains(sent,
                         "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,"
                         "*/*;q=0.8\n"))
        << sent;
    EXPECT_TRUE(contains(sent, "User-Agent: Larkspur Application\n")) << sent;
    // No Accept-Encoding is sent and nothing is decoded, so a compressed body is stored as
    // received.
    EXPECT_FALSE(contains(sent, "Accept-Encoding")) << sent;

    std::ostringstream gzipped;
    http.get(server->url("/gzip"), gzipped);
    ASSERT_GE(gzipped.str().size(), 2u);
    EXPECT_EQ(gzipped.str().substr(0, 2), "\x1F\x8B");  // still compressed
}

TEST_F(DownloadFeedsTest, WithDebugAnExistingFeedIsNotFetchedAgain) {
    // With debug on, a supplier whose feed file already exists is not downloaded; the debug SELECT
    // appears, and there is a file line only for the supplier fetched.
    db.settings.setDebug(true);
    writeFile(server->root() / "feed.xml", wholeFeed("new"));
    addSupplier("Kept", server->url("/feed.xml"));
    addSupplier("Fetched", server->url("/feed.xml"));
    writeFile(feed(1), "old");

    HttpClient http;
    DownloadFeeds(*db.ctx, http);

    EXPECT_EQ(readFile(feed(1)), "old");
    EXPECT_EQ(readFile(feed(2)), wholeFeed("new"));
    EXPECT_EQ(db.logTexts(),
              Lines({" Качаем XML файлы поставщиков",
                     " SQL: SELECT id, name, link, utf, margin FROM supplier WHERE en=1 AND "
                     "type='xml'",
                     " Качаем файл: " + server->url("/feed.xml")}));
}

TEST_F(DownloadFeedsTest, OnlyAWholeFeedReplacesTheLastGoodOne) {
    // The reference whole feed, with a byte order mark, CR LF and a closing tag after the last
    // offer; it also serves as the previous file.
    const std::string complete = std::string("\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n") +
                                 "<yml_catalog date=\"2024-01-01\"><shop><offers>\r\n" +
                                 "<offer id=\"1\"><price>1299.99</price></offer>\r\n" +
                                 "<offer id=\"2\"><price>15.00</price></offer>\r\n" +
                                 "</offers></shop></yml_catalog>\r\n";
    struct Case {
        std::string what;
        std::string body;
        bool unsized;        // served without Content-Length
        std::string reason;  // the " Err: " line's text; empty for a whole feed
    };
    // Trailing blanks and a NUL inside still count as whole. A cut offer or end tag, a page with
    // no offers or categories, an empty body and a blank-only body are all rejected. Each
    // rejection gives its reason and keeps the previous file.
    const std::vector<Case> cases = {
        {"whole, with a mark and blanks", complete + "\r\n  \r\n", true, ""},
        {"whole, NUL inside", complete.substr(0, 80) + std::string(1, '\0') + complete.substr(80),
         true, ""},
        {"cut in the middle of an offer", complete.substr(0, complete.find("1299.99") + 2), true,
         " Err: Неполный файл: нет </yml_catalog> после последнего предложения <offer>"},
        {"cut inside the end tag", complete.substr(0, complete.size() - 6), true,
         " Err: Неполный файл: нет </yml_catalog> после последнего предложения <offer>"},
        {"an HTML maintenance page", "<!DOCTYPE html><html><body><h1>Техработы</h1></body></html>",
         false, " Err: Не XML-фид: нет ни предложений <offer>, ни блока <categories>"},
        {"an empty body", "", false, " Err: Пустой файл"},
        {"blanks only", "\r\n \r\n", true, " Err: Пустой файл"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::DbFixture fresh;
        writeFile(server->root() / "case.xml", c.body);
        // The "/unsized" path serves without Content-Length, so only the body itself shows whether
        // it is whole.
        const std::string link = server->url(c.unsized ? "/unsized/case.xml" : "/case.xml");
        fresh.sql("INSERT INTO supplier (name, link, type, en) VALUES ('Feed', '" + link +
                  "', 'xml', 1)");
        const std::string path = fresh.ctx->feedPath(1);
        writeFile(path, complete);  // yesterday's feed

        HttpClient http;
        DownloadFeeds(*fresh.ctx, http);

        if (c.reason.empty()) {
            EXPECT_EQ(readFile(path), c.body);
            EXPECT_EQ(fresh.log.msgLines(), Lines({"Качаем XML файлы поставщиков"}));
        } else {
            EXPECT_EQ(readFile(path), complete);
            EXPECT_EQ(fresh.logTexts(),
                      Lines({" Качаем XML файлы поставщиков", " Качаем файл: " + link,
                             " Ошибка. Поставщик: Feed", c.reason,
                             " Используется предыдущий файл: " + path}));
            EXPECT_EQ(fresh.log.msgLines(),
                      Lines({"Качаем XML файлы поставщиков",
                             "Ошибка. Поставщик: Feed: " + c.reason.substr(6)}));
        }
        EXPECT_FALSE(fs::exists(path + ".part"));
    }
}

// "Стоп" during a stalled transfer: the transfer is aborted at once, the
// previous feed stays, and no later supplier is fetched.
TEST_F(DownloadFeedsTest, AStopAbortsTheStalledTransferAndEndsTheDownload) {
    // A stalling transfer comes first and a good feed second, so the test shows whether a stop
    // skips the rest.
    addSupplier("Stalls", server->url("/stall"));
    writeFile(server->root() / "good.xml", wholeFeed("good"));
    addSupplier("Next", server->url("/good.xml"));
    writeFile(feed(1), wholeFeed("yesterday"));

    import::RunControl control;
    std::vector<import::RunProgress> seen;
    // Progress reports arrive during the transfer; the first one with bytes > 0 requests the stop.
    control.onProgress = [&](const import::RunProgress& where) {
        seen.push_back(where);
        if (where.bytes > 0) control.requestStop();
    };
    db.ctx->control = &control;
    HttpClient http;  // the stall limit of 5 minutes would be the only other way out
    const auto started = std::chrono::steady_clock::now();
    // The stop surfaces as RunStopped out of DownloadFeeds. The 30-second bound shows the transfer
    // did not wait for the stall limit.
    EXPECT_THROW(DownloadFeeds(*db.ctx, http), import::RunStopped);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));

    EXPECT_EQ(readFile(feed(1)), wholeFeed("yesterday"));
    EXPECT_FALSE(fs::exists(feed(1) + ".part"));
    EXPECT_FALSE(fs::exists(feed(2)));
    ASSERT_FALSE(seen.empty());
    // The reports name the phase, the supplier's place (1 of 2) and its name; the last report
    // counts the 4 bytes sent before the stall.
    EXPECT_EQ(seen.front().phase, "Загрузка XML");
    EXPECT_EQ(seen.front().supplier, 1);
    EXPECT_EQ(seen.front().suppliers, 2);
    EXPECT_EQ(seen.front().name, "Stalls");
    EXPECT_EQ(seen.back().bytes, 4);  // "<yml", then silence
    // A stop is no supplier's error.
    EXPECT_EQ(db.log.msgLines(), Lines({"Качаем XML файлы поставщиков"}));
}

TEST_F(DownloadFeedsTest, AMissingTmpFolderEndsTheRun) {
    addSupplier("Alpha", server->url("/feed.xml"));
    // Without db.folder + "tmp" the download throws std::runtime_error out of DownloadFeeds, so
    // the failure is not handled per supplier.
    fs::remove_all(db.folder + "tmp");
    HttpClient http;
    EXPECT_THROW(DownloadFeeds(*db.ctx, http), std::runtime_error);
}

}  // namespace
}  // namespace tarnwell::run
