/*
 * Tests the XML feed import against a database set up by DbFixture. ImportXmlFeeds takes each
 * enabled supplier of type xml and loads its file from ctx->feedPath. It then upserts categories,
 * products, parameters, pictures and product groups, keyed by the supplier and the supplier's own
 * ids, and applies the supplier's margin bands to prices. A bad category or offer logs an "Ошибка"
 * detail line and an " Err: " line and is skipped, while the feed continues. The user message list
 * gets one error per supplier, and the next supplier still runs. Results are read back as
 * "|"-joined rows, detail log lines (logTexts, leading space) and user messages (log.msgLines).
 */
#include "feed/XmlImport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "db/DbError.h"
#include "support/DbFixture.h"
#include "support/TempDir.h"

namespace tarnwell::feed {
namespace {

using test::DbFixture;

// Directory of test fixtures, set by the build. copyFeed reads from its feeds subdirectory.
const std::string kData = TARNWELL_TEST_DATA;

class XmlImportTest : public ::testing::Test {
protected:
    std::vector<std::string> rows(const std::string& select) { return f.rows(select); }

    // Builds the INSERT by plain concatenation, so names must not contain a quote. By default the
    // supplier is enabled, of type xml, flagged Windows-1251 (utf 0), and has one band whose
    // coefficient of 1.0 leaves prices under 1000000 unchanged.
    void addSupplier(int id, const std::string& name, int utf = 0,
                     const std::string& margin = "1000000:1.0;", int en = 1,
                     const std::string& type = "xml") {
        f.sql("INSERT INTO supplier (id, name, en, link, type, utf, margin) VALUES (" +
              std::to_string(id) + ", '" + name + "', " + std::to_string(en) +
              ", 'http://127.0.0.1/feed.xml', '" + type + "', " + std::to_string(utf) + ", '" +
              margin + "')");
    }
    void putFeed(int supplierId, const std::string& bytes) {
        // Writes the file where the import looks for this supplier's feed, replacing any earlier
        // one.
        test::writeFile(f.ctx->feedPath(supplierId), bytes);
    }
    void copyFeed(int supplierId, const std::string& fixture) {
        // overwrite_existing lets a test copy a fixture over a feed written earlier.
        std::filesystem::copy_file(kData + "/feeds/" + fixture, f.ctx->feedPath(supplierId),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // What the run driver does before the import.
    void resetFlags() {
        // Without this reset, rows the next import no longer sees would keep en=1. The
        // second-import test depends on this for its dropped picture.
        for (const char* table : {"category", "product", "parameter", "picture", "productgroup"})
            f.sql(std::string("UPDATE ") + table + " SET en=0");
    }
    bool logHas(const std::string& text) {
        const auto lines = f.logTexts();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    // Returns each matching log line with the prefix cut off, in log order.
    std::vector<std::string> linesStartingWith(const std::string& prefix) {
        std::vector<std::string> found;
        for (const auto& line : f.logTexts())
            if (line.starts_with(prefix)) found.push_back(line.substr(prefix.size()));
        return found;
    }

    DbFixture f;
};

TEST_F(XmlImportTest, CategoryUpsertKeepsTheShopsMarkupAndTakesTheFeedsNameAndParent) {
    f.sql(
        "INSERT INTO category (supplier_id, supplier_cat_id, supplier_parent_cat_id, name, en, "
        "margin) VALUES (1, 10, 0, 'Old name', 0, '1000:2;')");
    // The same number at another supplier is another category.
    f.sql(
        "INSERT INTO category (supplier_id, supplier_cat_id, name, margin) "
        "VALUES (2, 10, 'Other', '-1')");
    // The supplier id picks which rows are matched; another supplier's row with the same category
    // number stays untouched. The matched row keeps its id and shop markup "1000:2;", while name,
    // parent and en come from the feed. The new category gets margin 0. parent_id stays 0 for all
    // rows here.
    ImportXmlCategories(*f.ctx, 1, "S",
                        "<categories>\r\n<category id=\"10\" parentId=\"3\">New name</category>\r\n"
                        "<category id=\"3\">Parent</category>\r\n</categories>\r\n");
    EXPECT_EQ(rows("SELECT supplier_id, supplier_cat_id, supplier_parent_cat_id, name, en, margin, "
                   "parent_id FROM category ORDER BY id"),
              (std::vector<std::string>{"1|10|3|New name|1|1000:2;|0", "2|10|0|Other|0|-1|0",
                                        "1|3|0|Parent|1|0|0"}));
}

TEST_F(XmlImportTest, OneBadCategoryEndsOnlyItself) {
    // Supplier flagged UTF-8. The categories come from the categories-edge.xml fixture.
    addSupplier(1, "Edge", 1);
    copyFeed(1, "categories-edge.xml");
    ImportXmlFeeds(*f.ctx);

    // Categories "five" and 6 are absent: each failed alone. Entities that resolve are decoded,
    // while unknown names and the code points 0 and 0xD800 are kept exactly as written.
    EXPECT_EQ(rows("SELECT supplier_cat_id, supplier_parent_cat_id, name, en FROM category "
                   "ORDER BY supplier_cat_id"),
              (std::vector<std::string>{
                  "1|0|Root|1",
                  "2|0|Empty parent|1",
                  "3|1||1",  // self-closing: no name, and the next category stays its own
                  "4|1|After the self-closing one|1",
                  "7|4|Tom & Jerry|1",
                  "8|4|Tom & Jerry's Яя &unknown; &#0; &#xD800;|1",
              }));
    const auto texts = f.logTexts();
    // Each failure writes an "Ошибка" line naming the category's id text, then a line with the
    // reason.
    auto at = std::find(texts.begin(), texts.end(), " Ошибка. Поставщик: Edge. Категория: five");
    ASSERT_NE(at, texts.end());
    EXPECT_EQ(*(at + 1), " Err: 'five' is not a valid integer value");
    at = std::find(texts.begin(), texts.end(), " Ошибка. Поставщик: Edge. Категория: 6");
    ASSERT_NE(at, texts.end());
    EXPECT_EQ(*(at + 1), " Err: 'abc' is not a valid integer value");
    // User messages carry only the first failure, once, with its reason.
    EXPECT_EQ(
        f.log.msgLines(),
        (std::vector<std::string>{"Обрабатываем XML файлы поставщиков", "Поставщик: Edge",
                                  "Ошибка. Поставщик: Edge: 'five' is not a valid integer value"}));
}

TEST_F(XmlImportTest, OffersBecomeProductsWithTheirParametersPicturesAndGroups) {
    // Supplier flagged UTF-8 with a 1.0 band, so the prices below are the feed's own.
    addSupplier(1, "Edge", 1);
    // The shop's markups, set before the feed arrives.
    f.sql("INSERT INTO category (supplier_id, supplier_cat_id, margin) VALUES (1, 2, '-1')");
    f.sql("INSERT INTO category (supplier_id, supplier_cat_id, margin) VALUES (1, 3, '1000:2;')");
    copyFeed(1, "offers-edge.xml");
    ImportXmlFeeds(*f.ctx);

    // The numeric id comes from the code ("B-2" gives 2). A missing name is built from vendor and
    // model, entities are decoded, and currency keeps its leading space. stock_status takes the
    // values 1, 0 or -1. Absent prices read as 0.
    EXPECT_EQ(
        rows("SELECT supplier_prod_id_code, supplier_prod_id, supplier_category_id, "
             "supplier_group_id, name, vendor, vendor_code, description, currency, "
             "printf('%.3f', price), printf('%.3f', oldprice), printf('%.3f', vendor_price), qnt, "
             "en, stock_status FROM product ORDER BY id"),
        (std::vector<std::string>{
            // code|number|cat|group|name|vendor|vendor
            // code|description|currency|price|old|vendor|qnt|en|stock
            "0501234567|380501234567|1|0|Ноутбук|||||1299.000|0.000|0.000|1|1|1",
            // No name: vendor and model name it.
            "B-2|2|1|0|Brand & Co Модель \"X\"|Brand & Co||| UAH|10.000|0.000|0.000|5|1|0",
            "C-3|3|1|0|No price|||||0.000|10.500|9.000|7|1|-1",
            "E-5|5|2|0|Disabled|||||-100.000|0.000|0.000|1|0|1",
            "F-6|6|4|77|With params|||||20.000|0.000|0.000|1|1|1",
            "G-7|7|1|0|Described||4820000000001|<p>Hi & bye</p>||0.000|0.000|0.000|0|1|-1",
            "H-8|8|1|0|Shouting|||||0.000|0.000|0.000|3|1|-1",
            "I-9|9|1|0|Available|||||0.000|0.000|0.000|1|1|1",
            "12345678901|12345678901|1|0|Eleven digits|||||0.000|0.000|0.000|0|1|-1",
        }));
    // Parameters and pictures are stored only for offer F-6, each keyed by both its numeric id and
    // its code.
    EXPECT_EQ(
        rows("SELECT supplier_prod_id, supplier_prod_id_code, name, value, en FROM parameter "
             "ORDER BY id"),
        (std::vector<std::string>{"6|F-6|Цвет|Blue|1", "6|F-6|Вес|5|1", "6|F-6|Note|a < b|1"}));
    EXPECT_EQ(
        rows("SELECT supplier_prod_id, supplier_prod_id_code, link, en FROM picture ORDER BY id"),
        (std::vector<std::string>{"6|F-6|http://img.example.com/f6-1.jpg|1",
                                  "6|F-6|http://img.example.com/f6-2.jpg?a=1&b=2|1"}));
    EXPECT_EQ(rows("SELECT supplier_id, supplier_group_id, en FROM productgroup"),
              (std::vector<std::string>{"1|77|1"}));

    // A missing categoryId and a code without digits end only their own offer.
    const auto texts = f.logTexts();
    auto at = std::find(texts.begin(), texts.end(), " Ошибка. Поставщик: Edge. Товар: D-4");
    ASSERT_NE(at, texts.end());
    EXPECT_TRUE((at + 1)->ends_with("' is not a valid integer value")) << *(at + 1);
    at = std::find(texts.begin(), texts.end(), " Ошибка. Поставщик: Edge. Товар: abc");
    ASSERT_NE(at, texts.end());
    EXPECT_EQ(*(at + 1), " Err: '' is not a valid integer value");
    const auto messages = f.log.msgLines();
    // Once, with the reason of the first error.
    EXPECT_EQ(std::count_if(
                  messages.begin(), messages.end(),
                  [](const std::string& m) { return m.starts_with("Ошибка. Поставщик: Edge"); }),
              1);

    // The product name is logged even without Debug; statements are not.
    EXPECT_EQ(linesStartingWith(" ProductName: ").size(), 9u);
    EXPECT_TRUE(linesStartingWith(" SQL: ").empty());
}

TEST_F(XmlImportTest, ASecondImportUpdatesTheRowsInPlace) {
    addSupplier(1, "S", 1);
    // The feed gives product group 3, two pictures and one parameter, so the second import can
    // change each kind of row.
    const std::string first =
        "<categories><category id=\"1\">Cat</category></categories><offers>"
        "<offer id=\"7\" group_id=\"3\" available=\"true\"><categoryId>1</categoryId>"
        "<price>10</price><name>Old</name><picture>a.jpg</picture><picture>b.jpg</picture>"
        "<param name=\"Цвет\">Red</param></offer></offers>";
    putFeed(1, first);
    ImportXmlFeeds(*f.ctx);
    // Ids captured so the test can prove the second import updated rows and did not delete and
    // reinsert them.
    const auto ids = rows("SELECT id FROM product");

    resetFlags();
    std::string second = first;
    // Renames the product, drops picture b.jpg and changes the parameter value, keeping everything
    // else.
    second.replace(second.find("Old"), 3, "New");
    second.replace(second.find("<picture>b.jpg</picture>"), 24, "");
    second.replace(second.find("Red"), 3, "Green");
    putFeed(1, second);
    ImportXmlFeeds(*f.ctx);

    EXPECT_EQ(rows("SELECT id FROM product"), ids);
    EXPECT_EQ(rows("SELECT name, price, en FROM product"),
              (std::vector<std::string>{"New|10.0|1"}));
    // b.jpg is not deleted. It stays with en=0 because resetFlags cleared it and the second feed
    // no longer lists it.
    EXPECT_EQ(rows("SELECT link, en FROM picture ORDER BY id"),
              (std::vector<std::string>{"a.jpg|1", "b.jpg|0"}));
    EXPECT_EQ(rows("SELECT name, value, en FROM parameter"),
              (std::vector<std::string>{"Цвет|Green|1"}));
    EXPECT_EQ(rows("SELECT count(*), min(en) FROM category"), (std::vector<std::string>{"1|1"}));
    EXPECT_EQ(rows("SELECT count(*), min(en) FROM productgroup"),
              (std::vector<std::string>{"1|1"}));
}

TEST_F(XmlImportTest, DebugTracesEveryStatementAsComposedText) {
    // Band "1000:1.5;" turns the feed price 100 into 150.00 in the trace below.
    addSupplier(1, "S", 1, "1000:1.5;");
    putFeed(1,
            "<categories>\r\n<category id=\"5\">Кат'с</category>\r\n</categories>\r\n<offers>\r\n"
            "<offer id=\"A-123\" available=\"true\" group_id=\"9\">\r\n<price>100</price>\r\n"
            "<currencyId>UAH</currencyId>\r\n<categoryId>5</categoryId>\r\n"
            "<picture>http://x/1.jpg</picture>\r\n<name>Name</name>\r\n<vendor>Vendor</vendor>\r\n"
            "<vendorCode>VC</vendorCode>\r\n<description>Desc</description>\r\n"
            "<param name=\"Цвет\">Red</param>\r\n</offer>\r\n</offers>\r\n");
    // Debug must be on before the import, or no SQL lines are written.
    f.settings.setDebug(true);
    ImportXmlFeeds(*f.ctx);

    // Exact order: the supplier query, then each category's lookup and insert, then one bulk read
    // per child table. After those come the group insert, the category margin lookup, and the
    // product with its parameter and picture. Values appear inlined: the quote in 'Кат''с' is
    // doubled, and "A-123" becomes 123.
    const std::vector<std::string> expected = {
        " Обрабатываем XML файлы поставщиков",
        " SQL: SELECT id, name, link, utf, margin FROM supplier WHERE en=1 AND type='xml'",
        " Поставщик: S",
        " SupplierNeedUTF: 1",
        " SupplierCatID: 5",
        " SupplierCatName: Кат'с",
        " SQL: SELECT id FROM category WHERE supplier_id=1 AND supplier_cat_id=5",
        // A new row's id is known once its INSERT ran, and it needs no update.
        " SQL: INSERT INTO category (supplier_id, supplier_cat_id, supplier_parent_cat_id, name, "
        "en) VALUES (1, 5, 0, 'Кат''с', 1)",
        " CatID: 1",
        // The supplier's rows are read once; each row is then found in memory.
        " SQL: SELECT id, supplier_prod_id, supplier_prod_id_code, en, supplier_category_id, "
        "supplier_group_id, name, vendor, vendor_code, description, currency, price, oldprice, "
        "vendor_price, qnt, stock_status FROM product WHERE supplier_id=1",
        " SQL: SELECT id, supplier_prod_id, supplier_prod_id_code, en, name, value, unit FROM "
        "parameter WHERE supplier_id=1",
        " SQL: SELECT id, supplier_prod_id, supplier_prod_id_code, en, link FROM picture WHERE "
        "supplier_id=1",
        " SQL: SELECT id, supplier_group_id, en FROM productgroup WHERE supplier_id=1",
        " SQL: INSERT INTO productgroup (supplier_id, supplier_group_id, en) VALUES (1, 9, 1)",
        " SQL: SELECT supplier_parent_cat_id, margin FROM category WHERE supplier_id=1 AND "
        "supplier_cat_id=5",
        " GroupMarginRule: 0",
        " ProductName: Name",
        " ProductPrice: 150.00",
        " SQL: INSERT INTO product (supplier_id, supplier_category_id, supplier_prod_id, "
        "supplier_prod_id_code,supplier_group_id, name, vendor, vendor_code, description, "
        "currency, "
        "price, oldprice, vendor_price, qnt, en, stock_status) VALUES (1, 5, 123, 'A-123',9, "
        "'Name', 'Vendor', 'VC', 'Desc', 'UAH', 150.000, 0.000, 0.000, 1, 1, 1)",
        " SQL: INSERT INTO parameter (supplier_id, supplier_prod_id, supplier_prod_id_code, name, "
        "value, unit, en) VALUES (1, 123, 'A-123','Цвет', 'Red', '', 1)",
        " SQL: INSERT INTO picture (supplier_id, supplier_prod_id, supplier_prod_id_code, link, "
        "en) VALUES (1, 123, 'A-123', 'http://x/1.jpg', 1)",
    };
    EXPECT_EQ(f.logTexts(), expected);
}

TEST_F(XmlImportTest, AMissingFeedIsItsSuppliersErrorAndTheNextSupplierIsImported) {
    // Supplier 1 gets no feed file, so its load must fail while supplier 2 still runs.
    addSupplier(1, "Missing");
    addSupplier(2, "Present");
    // en=0 and type excel keep suppliers 3 and 4 out of the import, even though both have feed
    // files.
    addSupplier(3, "Switched off", 0, "1000000:1.0;", 0);
    addSupplier(4, "Workbook", 0, "1000000:1.0;", 1, "excel");
    const std::string feed =
        "<categories><category id=\"1\">C</category></categories>"
        "<offers><offer id=\"1\"><categoryId>1</categoryId><name>P</name></offer></offers>";
    putFeed(2, feed);
    putFeed(3, feed);
    putFeed(4, feed);
    ImportXmlFeeds(*f.ctx);

    EXPECT_EQ(rows("SELECT supplier_id FROM product"), (std::vector<std::string>{"2"}));
    // The user message carries the path and the OS reason. The skipped suppliers produce no
    // message at all.
    EXPECT_EQ(f.log.msgLines(),
              (std::vector<std::string>{"Обрабатываем XML файлы поставщиков", "Поставщик: Missing",
                                        "Ошибка. Поставщик: Missing: Cannot open file \"" +
                                            f.ctx->feedPath(1) + "\". No such file or directory",
                                        "Поставщик: Present"}));
    const auto texts = f.logTexts();
    auto at = std::find(texts.begin(), texts.end(), " Ошибка. Поставщик: Missing");
    ASSERT_NE(at, texts.end());
    EXPECT_TRUE((at + 1)->starts_with(" Err: ")) << *(at + 1);
    EXPECT_NE((at + 1)->find(f.ctx->feedPath(1)), std::string::npos) << *(at + 1);
}

TEST_F(XmlImportTest, AWindows1251FeedImportsWholeAndAWrongEncodingDoesNotStopIt) {
    // Flag 0 and no byte order mark, so the fixture's bytes are read as Windows-1251.
    addSupplier(1, "Demo", 0);
    copyFeed(1, "demo-cp1251.xml");
    ImportXmlFeeds(*f.ctx);

    // Two messages only: the header and the supplier line, with neither an error nor a warning.
    EXPECT_EQ(f.log.msgLines().size(), 2u) << "no error expected";
    EXPECT_EQ(rows("SELECT count(*) FROM category WHERE en=1"), (std::vector<std::string>{"11"}));
    EXPECT_EQ(rows("SELECT name FROM category WHERE supplier_cat_id=11"),
              (std::vector<std::string>{"Бытовая техника"}));
    EXPECT_EQ(rows("SELECT count(*) FROM product WHERE en=1"), (std::vector<std::string>{"15"}));
    EXPECT_EQ(rows("SELECT name, vendor, printf('%.3f', price), qnt, stock_status FROM product "
                   "WHERE supplier_prod_id=2001"),
              (std::vector<std::string>{"Монитор «Вид» 27\" — IPS|Вид|9899.500|12|1"}));
    EXPECT_EQ(rows("SELECT supplier_group_id, count(*) FROM product WHERE supplier_group_id>0 "
                   "GROUP BY supplier_group_id"),
              (std::vector<std::string>{"501|3", "502|1", "601|2"}));
    EXPECT_EQ(rows("SELECT count(*) FROM productgroup WHERE en=1"),
              (std::vector<std::string>{"3"}));
    EXPECT_EQ(rows("SELECT value FROM parameter WHERE supplier_prod_id=3002 AND name='Цвет'"),
              (std::vector<std::string>{"Синий"}));
    EXPECT_EQ(rows("SELECT count(*) FROM picture WHERE en=1"), (std::vector<std::string>{"20"}));

    // Told it is UTF-8, the feed's own declaration wins: no garbled name, no lost offer.
    f.sql("UPDATE supplier SET utf=1");
    resetFlags();
    ImportXmlFeeds(*f.ctx);
    EXPECT_EQ(rows("SELECT count(*) FROM product WHERE en=1"), (std::vector<std::string>{"15"}));
    // No name may contain the UTF-8 bytes of the Unicode replacement character, which would mark a
    // failed decoding.
    EXPECT_EQ(rows("SELECT count(*) FROM product WHERE name LIKE '%\xEF\xBF\xBD%'"),
              (std::vector<std::string>{"0"}));
}

// A feed as suppliers really break them: each broken offer is that offer's
// error, and the offers around it are read whole.
TEST_F(XmlImportTest, AMissingEndTagEndsOnlyItsOwnOffer) {
    addSupplier(1, "Broken", 1);
    // Missing end tags break category 2 and offers 2, 3 and 4 (offer, name and param left open).
    // Offers 1 and 5, and end tags written with a space before ">", still parse. Attributes may
    // use single or double quotes.
    putFeed(1,
            "<yml_catalog><shop><categories><category id='1'>C</category >"
            "<category id=\"2\" parentId=\"1\">D</categories><offers>"
            "<offer id='1'><categoryId>1</categoryId><name>One</name><price>12</price></offer >"
            "<offer id=\"2\"><categoryId>1</categoryId><name>Two</name><price>1299.99</price>"
            "<offer id=\"3\"><categoryId>1</categoryId><name>Three<price>5</price></offer>"
            "<offer id=\"4\"><categoryId>1</categoryId><name>Four</name>"
            "<param name=\"Вес\" unit=\"кг\">2<picture>p</picture></offer>"
            "<offer id=\"5\"><categoryId>1</categoryId><name>Five</name><price>7</price></offer>"
            "</offers></shop></yml_catalog>");
    ImportXmlFeeds(*f.ctx);

    EXPECT_EQ(rows("SELECT supplier_cat_id, name FROM category ORDER BY id"),
              (std::vector<std::string>{"1|C"}));
    EXPECT_EQ(rows("SELECT supplier_prod_id_code, name, printf('%.2f', price) FROM product "
                   "ORDER BY id"),
              (std::vector<std::string>{"1|One|12.00", "5|Five|7.00"}));
    EXPECT_EQ(
        linesStartingWith(" Ошибка. Поставщик: Broken"),
        (std::vector<std::string>{". Категория: 2", ". Товар: 2", ". Товар: 3", ". Товар: 4"}));
    // The reasons appear in log order, one for each failure.
    EXPECT_EQ(linesStartingWith(" Err: Нет закрывающего тега "),
              (std::vector<std::string>{"</category>", "</offer>", "</name>", "</param>"}));
    // The user is told only the first failure, which here is the category.
    EXPECT_EQ(f.log.msgLines().back(),
              "Ошибка. Поставщик: Broken: Нет закрывающего тега </category>");
}

// A feed set to UTF-8 that is not: read as Windows-1251, and the user is told.
TEST_F(XmlImportTest, AFeedThatIsNotUtf8IsReadAsWindows1251WithAWarning) {
    addSupplier(1, "Win", 1);
    // Flag 1 (UTF-8), but the names are written in Windows-1251 bytes.
    putFeed(1,
            "<categories><category id=\"1\">\xCA\xE0\xF2</category></categories>"
            "<offers><offer id=\"1\"><categoryId>1</categoryId><name>\xD7\xE0\xE9</name>"
            "<price>10</price></offer></offers>");
    ImportXmlFeeds(*f.ctx);
    EXPECT_EQ(rows("SELECT name FROM product"), (std::vector<std::string>{"Чай"}));
    EXPECT_EQ(rows("SELECT name FROM category"), (std::vector<std::string>{"Кат"}));
    const auto messages = f.log.msgLines();
    // The fallback is reported as a warning in the user messages, not as an error, and the import
    // continues.
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Внимание. Поставщик: Win: файл не в кодировке UTF-8, прочитан как "
                        "Windows-1251; проверьте «Кодировка» поставщика"),
              messages.end());
}

TEST_F(XmlImportTest, ErrorLinesQuoteOnlyAShortPieceOfTheFeed) {
    addSupplier(1, "Long", 1);
    // Ids of 5000 characters; whatever fails on these values must not be quoted whole.
    const std::string id(5000, '7');
    putFeed(1, "<offers><offer id=\"x" + id + "\" group_id=\"" + id +
                   "\"><name>N</name></offer></offers>");
    ImportXmlFeeds(*f.ctx);
    // Every detail line must stay under 300 characters, so error lines quote only a short piece of
    // the feed.
    for (const auto& line : f.logTexts()) EXPECT_LT(line.size(), 300u) << line.substr(0, 300);
}

TEST_F(XmlImportTest, SingleQuotedAndParent_idFeedsKeepTheirTree) {
    addSupplier(1, "Quotes", 1);
    // Single quotes, the parent_id spelling, spaces around "=", swapped attribute order and a
    // category numbered 0 must all parse. A blank categoryId still yields a product.
    putFeed(1,
            "<categories><category id='3' parent_id='0'>Root</category>"
            "<category parent_id = '3' id = '4'>Child</category>"
            "<category id='0'>Zero</category></categories><offers>"
            "<offer available='false' id='A-1' group_id='8'><categoryId>4</categoryId>"
            "<name>N</name><param name='Цвет'>red</param><param unit = 'кг' "
            "name='Вес'>2</param></offer>"
            "<offer id='B-2'><categoryId> </categoryId><name>No category</name></offer></offers>");
    ImportXmlFeeds(*f.ctx);
    EXPECT_EQ(
        rows("SELECT supplier_cat_id, supplier_parent_cat_id, name FROM category ORDER BY id"),
        (std::vector<std::string>{"3|0|Root", "4|3|Child", "0|0|Zero"}));
    // available='false' gives qnt 0 and stock_status 0. An offer without "available" gets
    // stock_status -1.
    EXPECT_EQ(rows("SELECT supplier_prod_id_code, supplier_prod_id, supplier_group_id, qnt, "
                   "stock_status FROM product ORDER BY id"),
              (std::vector<std::string>{"A-1|1|8|0|0", "B-2|2|0|0|-1"}));
    EXPECT_EQ(rows("SELECT name, value, unit FROM parameter ORDER BY id"),
              (std::vector<std::string>{"Цвет|red|", "Вес|2|кг"}));
}

TEST_F(XmlImportTest, OffersWithoutANameAreCalledByTypeVendorAndModel) {
    addSupplier(1, "Models", 1);
    // A missing name is joined from typePrefix, vendor and model, skipping any part that is
    // absent. A real name wins and the model is ignored.
    putFeed(
        1,
        "<offers><offer id='1' "
        "type='vendor.model'><categoryId>1</categoryId><typePrefix>Стул</typePrefix>"
        "<vendor>Acme</vendor><model>001017</model></offer>"
        "<offer id='2'><categoryId>1</categoryId><vendor>Acme</vendor><model> M2</model></offer>"
        "<offer "
        "id='3'><categoryId>1</categoryId><typePrefix>Стол</typePrefix><model>T</model></offer>"
        "<offer "
        "id='4'><categoryId>1</categoryId><name>Named</name><model>ignored</model></offer></"
        "offers>");
    ImportXmlFeeds(*f.ctx);
    EXPECT_EQ(rows("SELECT name FROM product ORDER BY id"),
              (std::vector<std::string>{"Стул Acme 001017", "Acme M2", "Стол T", "Named"}));
}

TEST_F(XmlImportTest, TheOldPriceMovesWithThePriceByItsBand) {
    // Bands: 800 and 5 fall in the 1000 band (×1.5), while 48332 falls in the 100000 band (×1.2).
    addSupplier(1, "Old", 1, "100000:1.2;1000:1.5;");
    putFeed(1,
            "<offers><offer id='1'><categoryId>1</categoryId><name>A</name><price>800</price>"
            "<oldprice>1200</oldprice></offer><offer id='2'><categoryId>1</categoryId>"
            "<name>B</name><price>48332</price><oldprice>31999</oldprice></offer>"
            "<offer id='3'><categoryId>1</categoryId><name>C</name><price>5</price></offer>"
            "</offers>");
    ImportXmlFeeds(*f.ctx);
    // 1200 lies in another band than 800, yet both move by 800's coefficient.
    EXPECT_EQ(
        rows("SELECT name, printf('%.2f', price), printf('%.2f', oldprice) FROM product "
             "ORDER BY id"),
        (std::vector<std::string>{"A|1200.00|1800.00", "B|57998.40|38398.80", "C|7.50|0.00"}));
}

}  // namespace
}  // namespace tarnwell::feed
