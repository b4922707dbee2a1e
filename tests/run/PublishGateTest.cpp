// The safety gate and the run report over whole runs of the program: each case
// publishes a first catalogue, changes the suppliers' feeds on the local web
// server, runs again and looks at what was published, kept aside and told.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "db/Connection.h"
#include "support/LocalServers.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace tarnwell::test {
namespace {

namespace fs = std::filesystem;

// One offer of a test feed. A name of "-" writes an empty <name> element.
struct FeedOffer {
    int id;
    std::string price;
    std::string name = "";  // "" gives "Товар " + id
};

// Offers `from` to `to` inclusive, all at one price; offers(1, 10) gives ten offers, ids 1 to 10,
// each priced "100".
std::vector<FeedOffer> offers(int from, int to, const std::string& price = "100") {
    std::vector<FeedOffer> list;
    for (int id = from; id <= to; ++id) list.push_back({id, price});
    return list;
}

// Every offer is available, in UAH and in the single category 1. The price text is copied
// verbatim, so tests can serve prices that are not numbers.
std::string feed(const std::vector<FeedOffer>& list) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<yml_catalog date=\"2026-01-01 10:00\">\n"
        "<shop>\n<categories>\n<category id=\"1\">Всё</category>\n</categories>\n<offers>\n";
    for (const auto& o : list) {
        const std::string name = o.name.empty() ? "Товар " + std::to_string(o.id) : o.name;
        text += "<offer id=\"" + std::to_string(o.id) + "\" available=\"true\">\n<price>" +
                o.price + "</price>\n<currencyId>UAH</currencyId>\n<categoryId>1</categoryId>\n" +
                "<name>" + (o.name == "-" ? "" : name) + "</name>\n</offer>\n";
    }
    return text + "</offers>\n</shop>\n</yml_catalog>\n";
}

// Each search restarts one character after the last hit, so overlapping occurrences are counted
// too.
int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Only a whole line that matches exactly counts.
bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines)
        if (l == line) return true;
    return false;
}

class PublishGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here skips the test body as well, before any server is started.
        if (auto reason = HttpTestServer::unavailableReason(); !reason.empty())
            GTEST_SKIP() << reason;
        m_server = std::make_unique<HttpTestServer>();
        m_folder = m_dir.folder() + "shop/";
        db::InitDatabase(m_folder);
    }

    // Registers an enabled supplier whose feed URL is /s<id>.xml on the local server, the same
    // file that serve(id, ...) writes.
    void supplier(int id, const std::string& name) {
        db::Connection connection(m_folder + "Data.db3");
        connection.execRaw("INSERT INTO supplier (id, name, link, type, utf, margin, en) VALUES (" +
                           std::to_string(id) + ", '" + name + "', '" +
                           m_server->url("/s" + std::to_string(id) + ".xml") +
                           "', 'xml', 1, '1000000:1.0;', 1)");
    }
    // Rewriting the file between runs changes what the next run downloads.
    void serve(int supplierId, const std::vector<FeedOffer>& list) {
        writeFile(m_server->root() / ("s" + std::to_string(supplierId) + ".xml"), feed(list));
    }
    // Replaces the ini; an empty text leaves every setting at its default.
    void settings(const std::string& ini) { writeFile(m_folder + "tarnwell.ini", ini); }

    // `force` adds --force, which publishes even when the gate would keep the catalogue aside.
    ProgramResult run(bool force = false) {
        std::vector<std::string> args{"--run", "--folder", m_folder};
        if (force) args.push_back("--force");
        return RunTarnwell(args);
    }
    // Returns the first column of the first row as text. It returns "" if preparing the statement
    // fails, if there is no row or if the value is NULL.
    std::string scalar(const std::string& select) const {
        sqlite3* db = nullptr;
        sqlite3_open(dbPath().c_str(), &db);
        sqlite3_stmt* stmt = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(db, select.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return value;
    }
    std::string dbPath() const { return m_folder + "Data.db3"; }
    std::string published() const { return readFile(m_folder + "YML_for_import.xml"); }
    std::vector<std::string> messages() const { return ReadLines(m_folder + "msg.txt"); }

    TempDir m_dir;
    std::unique_ptr<HttpTestServer> m_server;
    std::string m_folder;
};

// From ten offers of one supplier to `after` offers.
struct DropCase {
    // Becomes the instance's test name through the generator passed to INSTANTIATE_TEST_SUITE_P.
    const char* name;
    int after;        // offers the supplier delivers in the second run
    const char* ini;  // tarnwell.ini of the second run
    bool force;
    bool published;  // the second catalogue replaced the first
};

// Adds the DropCase parameter to the fixture.
class GateDropTest : public PublishGateTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(GateDropTest, PublishesOrKeepsTheCatalogueAside) {
    const DropCase& c = GetParam();
    supplier(1, "Альфа");
    serve(1, offers(1, 10));
    const ProgramResult first = run();
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(countOf(published(), "<offer "), 10);
    const std::string firstCatalogue = published();

    // Keeping ids 1 to `after` makes the change pure removals: 10 - after offers removed, none
    // added and no price changed, which is what the final report line expects.
    serve(1, offers(1, c.after));
    settings(c.ini);
    const ProgramResult second = run(c.force);
    const auto msg = messages();
    if (c.published) {
        EXPECT_EQ(second.status, 0) << second.output;
        EXPECT_EQ(countOf(published(), "<offer "), c.after);
        EXPECT_FALSE(fs::exists(m_folder + "YML_rejected.xml"));
        EXPECT_TRUE(hasLine(msg, "Обработка завершена"));
    } else {
        // The rejected catalogue goes to YML_rejected.xml, while YML_for_import.xml must stay
        // byte-for-byte the first catalogue.
        EXPECT_EQ(second.status, 1) << second.output;
        EXPECT_EQ(published(), firstCatalogue) << "the published catalogue stays as it was";
        EXPECT_EQ(countOf(readFile(m_folder + "YML_rejected.xml"), "<offer "), c.after);
        EXPECT_FALSE(hasLine(msg, "Обработка завершена"));
        EXPECT_TRUE(hasLine(
            msg, "Каталог не опубликован: в нём пропали товары, опубликованные в прошлый раз"));
        EXPECT_TRUE(hasLine(msg, "Поставщик: Альфа. Товаров: 10 → " + std::to_string(c.after)));
        EXPECT_TRUE(hasLine(msg,
                            "Опубликовать всё равно: кнопка «Опубликовать всё равно» в окне "
                            "программы или tarnwell --run --force"));

        // What was kept aside is still compared with the first catalogue: the
        // state is stored only when a catalogue is really published.
        const ProgramResult third = run();
        EXPECT_EQ(third.status, 1) << third.output;
        EXPECT_EQ(published(), firstCatalogue);
    }
    // The report ends the messages in every case.
    EXPECT_EQ(msg.back(), "Поставщик: Альфа. Опубликовано: " + std::to_string(c.after) +
                              ", добавлено: 0, снято: " + std::to_string(10 - c.after) +
                              ", изменилось цен: 0, не опубликовано: 0");
}

// With 10 offers at first, 8 is a 20% drop, 7 is 30% and 6 is 40%. The default lets 30% through
// but not 40%. MaxDrop=10 stops a 20% drop, and MaxDrop=0 lets a 90% drop through. MaxDrop=-5
// behaves like the default and stops 40%, and --force publishes an 80% drop.
INSTANTIATE_TEST_SUITE_P(
    Cases, GateDropTest,
    ::testing::Values(DropCase{"UnderTheDefaultThreshold", 8, "", false, true},
                      DropCase{"ExactlyTheThreshold", 7, "", false, true},
                      DropCase{"OverTheThreshold", 6, "", false, false},
                      DropCase{"LowerThresholdSet", 8, "[APPLICATION]\nMaxDrop=10\n", false, false},
                      DropCase{"GateSwitchedOff", 1, "[APPLICATION]\nMaxDrop=0\n", false, true},
                      DropCase{"NegativeMeansDefault", 6, "[APPLICATION]\nMaxDrop=-5\n", false,
                               false},
                      DropCase{"Forced", 2, "", true, true}),
    [](const auto& p) { return std::string(p.param.name); });

// The total falls only from 22 to 20, about 9% (2 of 22), yet the run is refused because supplier
// 2 lost every offer.
TEST_F(PublishGateTest, AVanishedSupplierStopsTheCatalogueUntilForced) {
    supplier(1, "Альфа");
    supplier(2, "Бета");
    serve(1, offers(1, 20));
    serve(2, offers(1, 2));
    ASSERT_EQ(run().status, 0);
    const std::string firstCatalogue = published();

    serve(2, {});  // a feed without offers: 22 → 20 is well under the threshold
    const ProgramResult second = run();
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_EQ(published(), firstCatalogue);
    EXPECT_TRUE(hasLine(messages(), "Поставщик: Бета. Товаров: 2 → 0"));
    EXPECT_TRUE(hasLine(messages(),
                        "Товаров в каталоге: 22 → 20 (меньше на 9%, допустимо не "
                        "больше 30%, настройка MaxDrop)"));

    // Forcing publishes the 20 remaining offers and reports supplier 2's two offers as removed.
    const ProgramResult forced = run(true);
    EXPECT_EQ(forced.status, 0) << forced.output;
    EXPECT_EQ(countOf(published(), "<offer "), 20);
    EXPECT_TRUE(hasLine(messages(),
                        "Поставщик: Бета. Опубликовано: 0, добавлено: 0, снято: 2, "
                        "изменилось цен: 0, не опубликовано: 0"));

    // Forced once, the smaller catalogue is the one the next run is compared with.
    EXPECT_EQ(run().status, 0);
}

// After the first run, supplier 2 is disabled with en=0, so losing its 2 offers leaves only the
// total drop of 22 → 20, under the threshold.
TEST_F(PublishGateTest, ASupplierSwitchedOffIsNotAVanishedOne) {
    supplier(1, "Альфа");
    supplier(2, "Бета");
    serve(1, offers(1, 20));
    serve(2, offers(1, 2));
    ASSERT_EQ(run().status, 0);
    {
        db::Connection connection(m_folder + "Data.db3");
        connection.execRaw("UPDATE supplier SET en=0 WHERE id=2");
    }
    const ProgramResult second = run();
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(countOf(published(), "<offer "), 20);
}

// With nothing published before, even an empty catalogue passes the gate.
TEST_F(PublishGateTest, TheFirstRunOfANewShopPublishesWhateverItHas) {
    supplier(1, "Альфа");
    serve(1, {});
    const ProgramResult result = run();
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(messages().back(),
              "Поставщик: Альфа. Опубликовано: 0, добавлено: 0, снято: 0, "
              "изменилось цен: 0, не опубликовано: 0");
}

TEST_F(PublishGateTest, TheReportListsAddedRemovedAndChangedOffers) {
    // The '&' and '<' in the name check the escaping in both msg.txt and report.html.
    supplier(1, "Альфа & <Ко>");
    serve(1, {{1, "100"}, {2, "200"}, {3, "300"}, {4, "400"}, {5, "500"}});
    ASSERT_EQ(run().status, 0);
    // 1 and 2 go, 6 comes, 3 and 4 change price (4 by more), 5 stays as it was.
    serve(1, {{3, "310"}, {4, "350"}, {5, "500"}, {6, "600"}, {7, "0", "Без цены"}});
    // 5 → 4 published is a 20% drop; MaxDrop=50 keeps the gate from stopping this run.
    settings("[APPLICATION]\nMaxDrop=50\n");
    const ProgramResult result = run();
    ASSERT_EQ(result.status, 0) << result.output;
    const auto msg = messages();
    EXPECT_EQ(msg.back(),
              "Поставщик: Альфа & <Ко>. Опубликовано: 4, добавлено: 1, снято: 2, "
              "изменилось цен: 2, не опубликовано: 1");
    EXPECT_TRUE(hasLine(msg,
                        "Поставщик: Альфа & <Ко>. Не опубликовано товаров без названия или "
                        "цены: 1"));

    const std::string page = readFile(m_folder + "report.html");
    EXPECT_NE(page.find("<h2>Альфа &amp; &lt;Ко&gt;</h2>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<Ко>"), std::string::npos) << "texts are escaped";
    EXPECT_NE(page.find("<h3>Добавлены: 1</h3>"), std::string::npos);
    EXPECT_NE(page.find("<td>6</td><td>Товар 6</td><td class=\"n\">600.00</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<h3>Сняты: 2</h3>"), std::string::npos);
    // The largest change first: 400 → 350 before 300 → 310.
    const auto larger = page.find(
        "<td>4</td><td>Товар 4</td><td class=\"n\">400.00</td><td "
        "class=\"n\">350.00</td><td class=\"n\">-50.00</td>");
    const auto smaller = page.find(
        "<td>3</td><td>Товар 3</td><td class=\"n\">300.00</td><td "
        "class=\"n\">310.00</td><td class=\"n\">+10.00</td>");
    ASSERT_NE(larger, std::string::npos) << page;
    ASSERT_NE(smaller, std::string::npos) << page;
    EXPECT_LT(larger, smaller);
    // No "http" anywhere in the page means it refers to no outside resource.
    EXPECT_EQ(page.find("http"), std::string::npos) << "nothing is fetched from elsewhere";
}

// Prices the feeds deliver that must never reach the catalogue as a price.
TEST_F(PublishGateTest, OffersUnfitToSellStayInTheDatabaseButAreNotPublished) {
    supplier(1, "Альфа");
    // Only offer 1 has both a usable price and a name; offer 7 has a valid price but an empty
    // name.
    serve(1, {{1, "100"},
              {2, "0"},
              {3, "-1 299,00"},
              {4, "1234567890123456789012345678901234567890"},
              {5, "INF"},
              {6, "0.004"},
              {7, "150", "-"},
              {8, "NaN"}});
    const ProgramResult result = run();
    EXPECT_EQ(result.status, 0) << result.output;
    const std::string catalogue = published();
    EXPECT_EQ(countOf(catalogue, "<offer "), 1) << catalogue;
    // "<price>0.00<" also catches a price like 0.004 that would round to zero.
    for (const char* bad : {"INF", "NAN", "<price>-", "<price>0.00<"})
        EXPECT_EQ(catalogue.find(bad), std::string::npos) << bad;
    // Whatever the import made of each price, every enabled offer but the first
    // is in the database and counted once as unpublished.
    const int enabled = std::stoi(scalar("SELECT count(*) FROM product WHERE en=1"));
    EXPECT_GE(enabled, 6);
    const std::string line = "Поставщик: Альфа. Не опубликовано товаров без названия или цены: " +
                             std::to_string(enabled - 1);
    int reported = 0;
    for (const auto& l : messages())
        if (l.rfind("Поставщик: Альфа. Не опубликовано", 0) == 0) ++reported;
    EXPECT_EQ(reported, 1);
    EXPECT_TRUE(hasLine(messages(), line));
    // The same line must also be in log.txt, where the log texts hold it after a leading space.
    EXPECT_TRUE(hasLine(ReadLogTexts(m_folder + "log.txt"), " " + line));
}

}  // namespace
}  // namespace tarnwell::test
