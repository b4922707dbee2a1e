/*
 * Tests the catalogue writer. WriteCatalogue builds the whole XML document in ctx().document from
 * the supplier, product, category, productgroup, picture and parameter tables, and SaveCatalogue
 * writes that document to disk. The fixture, built on test::RunFixture, sets the shop values and
 * seeds rows through sql(). write() then runs the writer, checks the generated date and masks it.
 * between() slices out the currency, category or offer section for exact comparison. Standalone
 * tests cover CurrencyRate, FitToSell and the escaping helpers AppendXmlEscaped and
 * AppendCDataContent.
 */
#include "catalogue/CatalogueWriter.h"
#include "catalogue/Currencies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/TextRoutines.h"
#include "catalogue/RunFixture.h"
#include "catalogue/XmlText.h"

namespace tarnwell::catalogue {
namespace {

using Lines = std::vector<std::string>;

// The opening lines expected for the fixture's shop values. The date is already masked as write()
// masks it, and UAH is the only currency declared when no offer uses another.
const Lines kHead = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
    "<!DOCTYPE yml_catalog SYSTEM \"shops.dtd\">",
    "<yml_catalog date=\"DATE\">",
    "    <shop>",
    "        <name>Лавка</name>",
    "        <company>ООО Лавка</company>",
    "        <url>https://lavka.example/</url>",
    "        <currencies>",
    "            <currency id=\"UAH\" rate=\"1\"/>",
    "        </currencies>",
};

class CatalogueWriterTest : public test::RunFixture {
protected:
    // Every test starts from this shop name, company and url, which kHead expects line for line.
    CatalogueWriterTest() {
        base::ShopValues shop;
        shop.name = "Лавка";
        shop.company = "ООО Лавка";
        shop.url = "https://lavka.example/";
        m_settings.assign(shop);
    }

    // The document with the date of its third line replaced by "DATE".
    Lines write() {
        WriteCatalogue(ctx());
        Lines lines = ctx().document.lines();
        // The date must have the form YYYY-MM-DD HH:MM. Masking it lets whole documents be
        // compared regardless of when the test runs.
        static const std::regex date("^<yml_catalog date=\"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\">$");
        // On a document too short to have a third line, the date check is skipped and the later
        // comparisons report the fault instead of indexing past the end.
        if (lines.size() > 2) {
            EXPECT_TRUE(std::regex_match(lines[2], date)) << lines[2];
            lines[2] = "<yml_catalog date=\"DATE\">";
        }
        return lines;
    }

    // The lines between the first line equal to `from` and the next equal to `to`.
    static Lines between(const Lines& lines, const std::string& from, const std::string& to) {
        // Lines are compared whole, indentation included, and the bounds are excluded. If `to`
        // never follows `from`, a failure is recorded and the lines gathered so far are returned.
        Lines part;
        bool inside = false;
        for (const auto& line : lines) {
            if (inside && line == to) return part;
            if (inside) part.push_back(line);
            if (line == from) inside = true;
        }
        ADD_FAILURE() << "no " << from << " ... " << to;
        return part;
    }
    static Lines categoryLines(const Lines& lines) {
        return between(lines, "        <categories>", "        </categories>");
    }
    static Lines offerLines(const Lines& lines) {
        return between(lines, "        <offers>", "        </offers>");
    }

    void category(int id, int parentId, const std::string& name, int en = 1) {
        // The category belongs to supplier 1 and its supplier_cat_id equals its id. The name
        // passes through SqlQuote so names with quotes still insert.
        sql("INSERT INTO category (id, supplier_id, supplier_cat_id, parent_id, name, en) VALUES "
            "(" +
            std::to_string(id) + ", 1, " + std::to_string(id) + ", " + std::to_string(parentId) +
            ", '" + base::SqlQuote(name) + "', " + std::to_string(en) + ")");
    }
};

TEST_F(CatalogueWriterTest, EmptyDatabaseGivesTheFrame) {
    // With no rows, only the frame remains, with empty categories and offers sections.
    Lines expected = kHead;
    for (const char* line : {"        <categories>", "        </categories>", "        <offers>",
                             "        </offers>", "    </shop>", "</yml_catalog>"})
        expected.emplace_back(line);
    EXPECT_EQ(write(), expected);
    // The same single message appears without a leading space in msgLines and with one in
    // logTexts.
    EXPECT_EQ(m_log.msgLines(), Lines{"Формируем xml"});
    EXPECT_EQ(logTexts(), Lines{" Формируем xml"});
}

TEST_F(CatalogueWriterTest, EveryCurrencyInUseIsDeclared) {
    base::ShopValues shop = m_settings.values();
    // The "eur" id and the comma in "41,17" are normalized on output. The unusable "abc" rate for
    // USD falls back to a bank code.
    shop.currencyRates = {{"eur", "41,17"}, {"USD", "abc"}};
    m_settings.assign(shop);
    int n = 0;
    for (const char* currency : {"EUR", "RUR", " usd ", "", "UAH", "RUB", "PLN"})
        sql(std::string(
                "INSERT INTO product (supplier_id, supplier_prod_id, name, price, currency, "
                "en) VALUES (1, ") +
            std::to_string(++n) + ", 'Товар', 10, '" + currency + "', 1)");
    // The disabled GBP product must not add a currency.
    sql("INSERT INTO product (supplier_id, supplier_prod_id, name, price, currency, en) VALUES "
        "(1, 99, 'Выключен', 10, 'GBP', 0)");
    const Lines lines = write();
    // UAH comes first and the rest follow in alphabetical order. RUR, " usd " and the empty code
    // are folded into RUB, USD and UAH.
    EXPECT_EQ(between(lines, "        <currencies>", "        </currencies>"),
              (Lines{"            <currency id=\"UAH\" rate=\"1\"/>",
                     "            <currency id=\"EUR\" rate=\"41.17\"/>",
                     "            <currency id=\"PLN\" rate=\"NBU\"/>",
                     "            <currency id=\"RUB\" rate=\"NBU\"/>",
                     "            <currency id=\"USD\" rate=\"NBU\"/>"}));
    Lines used;
    // substr(16) drops the sixteen spaces that indent an offer's child lines.
    for (const auto& line : offerLines(lines))
        if (line.find("<currencyId>") != std::string::npos) used.push_back(line.substr(16));
    EXPECT_EQ(used, (Lines{"<currencyId>EUR</currencyId>", "<currencyId>RUB</currencyId>",
                           "<currencyId>USD</currencyId>", "<currencyId>UAH</currencyId>",
                           "<currencyId>UAH</currencyId>", "<currencyId>RUB</currencyId>",
                           "<currencyId>PLN</currencyId>"}));
}

TEST(CurrenciesTest, RatesOfTheShopsOwnASetOneOrTheNationalBanks) {
    const std::vector<std::pair<std::string, std::string>> rates = {{"EUR", "41.17"},
                                                                    {"usd", " 39,5 "}};
    struct Case {
        const char* id;
        const char* shop;
        const char* rate;
    };
    // An id matching the shop currency, after trimming and upper-casing and with RUR counted as
    // RUB, gives "1". An id listed in the shop's rates gives that rate, trimmed and with a dot.
    // Any other id gets a code chosen by the shop currency: NBU for UAH, CBRF for RUB or RUR, NBK
    // for KZT and CB for BYN.
    const Case cases[] = {
        {"UAH", "UAH", "1"},    {" uah", "UAH", "1"},  {"EUR", "UAH", "41.17"},
        {"USD", "UAH", "39.5"}, {"PLN", "UAH", "NBU"}, {"EUR", "RUB", "41.17"},
        {"PLN", "RUR", "CBRF"}, {"RUR", "RUB", "1"},   {"PLN", "KZT", "NBK"},
        {"PLN", "BYN", "CB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CurrencyRate(c.id, c.shop, rates), c.rate) << c.id << " in " << c.shop;
}

TEST_F(CatalogueWriterTest, CategoriesLevelByLevelFromTheRoots) {
    category(1, 0, "Дом & сад");
    category(2, 1, "Полив");
    category(3, 2, "Шланги");
    category(4, 0, "Инструмент");
    // Rows 5 to 10 are all left out: a missing parent, a disabled parent, a self-parent and a
    // two-row loop are never reached from a root.
    category(5, 9, "Сирота");           // its parent does not exist
    category(6, 7, "Под выключенной");  // its parent is off
    category(7, 0, "Выключенная", 0);
    category(8, 8, "Сама себе родитель");
    category(9, 10, "Петля");
    category(10, 9, "Петля");
    // Roots come first with no parentId, then each level's children. The debug log in
    // OfferBlockTest shows one query per level ("parent_id IN (0)", then "IN (3)"). The name's
    // ampersand is escaped.
    EXPECT_EQ(categoryLines(write()),
              (Lines{"            <category id=\"1\" >Дом &amp; сад</category>",
                     "            <category id=\"4\" >Инструмент</category>",
                     "            <category id=\"2\" parentId=\"1\">Полив</category>",
                     "            <category id=\"3\" parentId=\"2\">Шланги</category>"}));
}

// A row numbered 0 is its own parent as seen from the roots' list; the walk
// still ends and writes it once.
TEST_F(CatalogueWriterTest, CategoryNumberedZeroEndsTheWalk) {
    // Both rows name parent 0, so row 0 sits in the roots' list and is also its own child.
    category(0, 0, "Ноль");
    category(1, 0, "Один");
    EXPECT_EQ(categoryLines(write()), (Lines{"            <category id=\"0\" >Ноль</category>",
                                             "            <category id=\"1\" >Один</category>"}));
}

// The product's stock_status as raw SQL, its quantity, whether its supplier group matches the
// seeded group, and the attributes expected after selling_type.
struct HeadCase {
    const char* stockStatus;  // SQL literal
    int qnt;
    bool inGroup;
    const char* head;
};

TEST_F(CatalogueWriterTest, HeadLineFollowsStatusQuantityAndGroup) {
    // Status 1, or status 0 with a positive quantity, gives true. Status 0 with zero quantity, or
    // 2 with a negative one, gives false. NULL and -1 leave the value empty. group_id shows the
    // productgroup row's id 7, not the supplier's 70, and group 71 matches no row, so the
    // attribute is omitted.
    const HeadCase cases[] = {
        {"1", 5, true, "available=\"true\" group_id=\"7\""},
        {"0", 5, false, "available=\"true\""},
        {"0", 0, true, "available=\"false\" group_id=\"7\""},
        {"2", -3, false, "available=\"false\""},
        {"NULL", 5, true, "available=\"\" group_id=\"7\""},
        {"-1", 0, false, "available=\"\""},
    };
    sql("INSERT INTO productgroup (id, supplier_id, supplier_group_id, en) VALUES (7, 1, 70, 1)");
    int id = 100;
    for (const auto& c : cases) {
        const std::string number = std::to_string(++id);
        sql("INSERT INTO product (id, supplier_id, supplier_prod_id, name, price, "
            "supplier_group_id, qnt, stock_status, en) VALUES (" +
            number + ", 1, " + number + ", 'Товар', 10, " + (c.inGroup ? "70" : "71") + ", " +
            std::to_string(c.qnt) + ", " + c.stockStatus + ", 1)");
    }
    Lines heads;
    for (const auto& line : offerLines(write()))
        if (line.rfind("            <offer ", 0) == 0) heads.push_back(line);
    ASSERT_EQ(heads.size(), std::size(cases));
    id = 100;
    for (std::size_t k = 0; k < heads.size(); ++k)
        EXPECT_EQ(heads[k], std::string("            <offer selling_type=\"r\" ") + cases[k].head +
                                " id=\"" + std::to_string(++id) + "\">");
}

TEST_F(CatalogueWriterTest, PricesAndOldPrices) {
    // Each row becomes one product, and the enabled offers keep their insertion order.
    struct {
        const char* price;
        const char* oldprice;
        Lines expected;
    } cases[] = {
        // An old price not above the price is left out.
        {"12.5", "0.004", {"<price>12.50</price>"}},
        {"12.5", "12.5", {"<price>12.50</price>"}},
        {"12.5", "12.51", {"<price>12.50</price>", "<oldprice>12.51</oldprice>"}},
        {"1234567.89", "0", {"<price>1234567.88</price>"}},
        {"99.999", "120", {"<price>100.00</price>", "<oldprice>120.00</oldprice>"}},
        {"5", "1e999", {"<price>5.00</price>"}},  // an endless old price is left out
        // Unfit to sell: not published at all.
        {"0", "NULL", {}},
        {"0.004", "10", {}},
        {"-1299", "10", {}},
        {"1e999", "10", {}},
        {"1e39", "10", {}},  // beyond single precision
        {"NULL", "10", {}},
    };
    for (const auto& c : cases) {
        // All rows share supplier_prod_id 1, so none of them depend on a unique supplier key.
        sql(std::string(
                "INSERT INTO product (supplier_id, supplier_prod_id, name, price, oldprice, "
                "en) VALUES (1, 1, 'Товар', ") +
            c.price + ", " + c.oldprice + ", 1)");
    }
    Lines prices;
    for (const auto& line : offerLines(write()))
        if (line.find("price>") != std::string::npos) prices.push_back(line.substr(16));
    Lines expected;
    for (const auto& c : cases)
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(prices, expected);
    // The six rows expected to write nothing are the six counted under supplier 1.
    EXPECT_EQ(m_log.msgLines().back(),
              "Поставщик: №1. Не опубликовано товаров без названия или цены: 6");
}

TEST(FitToSellTest, NeedsANameAndAPriceOfAtLeastOneCent) {
    const struct {
        const char* name;
        float price;
        bool fit;
    } cases[] = {
        {"Чайник", 0.01f, true},   {"Чайник", 0.006f, true},  // written as 0.01
        {"Чайник", 0.005f, false}, {"Чайник", 0.0f, false},   // written as 0.00
        {"Чайник", -5.0f, false},  {"Чайник", INFINITY, false}, {"Чайник", NAN, false},
        {"", 10.0f, false},        {" \t ", 10.0f, false},      {"Чайник", 3.0e38f, true},
    };
    for (const auto& c : cases) EXPECT_EQ(FitToSell(c.name, c.price), c.fit) << c.name << c.price;
}

// One offer with every kind of line, its texts full of what XML must not see
// raw, and the exact statements and detail lines with Debug on.
class OfferBlockTest : public CatalogueWriterTest {
protected:
    // The shop texts carry every XML special character, and category 3 carries a control byte. The
    // product's name, vendor and description mix quotes, brackets, "]]>", control bytes and
    // malformed byte sequences. Two enabled pictures share the product's code, while one is
    // disabled and one has a different code. The parameters are one complete, one nameless, one
    // with an empty value and one disabled.
    OfferBlockTest() {
        base::ShopValues shop;
        shop.name = "A & B <магазин>";
        shop.company = "\"Q\" 'R'";
        shop.url = "https://x.example/?a=1&b=2";
        m_settings.assign(shop);
        category(3, 0,
                 "C\x01"
                 "ategory");
        sql("INSERT INTO productgroup (id, supplier_id, supplier_group_id) VALUES (4, 2, 40)");
        sql("INSERT INTO product (id, supplier_id, supplier_category_id, supplier_prod_id, "
            "supplier_prod_id_code, supplier_group_id, name, vendor, vendor_code, description, "
            "currency, price, oldprice, qnt, stock_status, en) VALUES (5, 2, 3, 77, 'O''Neil', 40, "
            "'Шланг 1/2\" <синий> & \x0b\xEF\xBF\xBEзелёный', 'Tom''s', 'VC<1>', "
            "'a]]>b]]\x02>c <b>ok</b> \xED\xA0\x80.', 'UAH&', 19.999, 25, 3, 1, 1)");
        // Category 3 belongs to supplier 1: the offer finds none of its own.
        for (const char* link : {"'http://p.example/1.jpg?s=1&t=2'", "'http://p.example/2.jpg'"})
            sql(std::string("INSERT INTO picture (supplier_id, supplier_prod_id, "
                            "supplier_prod_id_code, link, en) VALUES (2, 77, 'O''Neil', ") +
                link + ", 1)");
        sql("INSERT INTO picture (supplier_id, supplier_prod_id, supplier_prod_id_code, link, en) "
            "VALUES (2, 77, 'O''Neil', 'off', 0), (2, 77, 'ONeil', 'other code', 1)");
        sql("INSERT INTO parameter (supplier_id, supplier_prod_id, supplier_prod_id_code, name, "
            "value, en, unit) VALUES (2, 77, 'O''Neil', 'Длина \"м\"', '<25>', 1, 'м&\"'), "
            "(2, 77, 'O''Neil', '', 'no name', 1, ''), (2, 77, 'O''Neil', 'Пусто', '', 1, ''), "
            "(2, 77, 'O''Neil', 'Off', 'x', 0, '')");
    }
};

TEST_F(OfferBlockTest, WritesEveryLineEscapedAndClean) {
    // Debug makes every SQL statement and detail line appear in the log compared below.
    setDebug(true);
    const Lines lines = write();
    EXPECT_EQ(Lines(lines.begin() + 4, lines.begin() + 7),
              (Lines{"        <name>A &amp; B &lt;магазин&gt;</name>",
                     "        <company>&quot;Q&quot; &apos;R&apos;</company>",
                     "        <url>https://x.example/?a=1&amp;b=2</url>"}));
    EXPECT_EQ(categoryLines(lines), Lines{"            <category id=\"3\" >Category</category>"});
    // The control byte leaves the category name, and 19.999 rounds to 20.00. Only the matching
    // enabled pictures remain, the nameless and disabled parameters are dropped while the empty
    // value is kept, and each "]]>" in the description is split across CDATA sections.
    EXPECT_EQ(
        offerLines(lines),
        (Lines{
            "            <offer selling_type=\"r\" available=\"true\" group_id=\"4\" id=\"5\">",
            "                <name>Шланг 1/2&quot; &lt;синий&gt; &amp; зелёный</name>",
            "                <categoryId>0</categoryId>",
            "                <price>20.00</price>",
            "                <oldprice>25.00</oldprice>",
            "                <currencyId>UAH&amp;</currencyId>",
            "                <picture>http://p.example/1.jpg?s=1&amp;t=2</picture>",
            "                <picture>http://p.example/2.jpg</picture>",
            "                <vendor>Tom&apos;s</vendor>",
            "                <vendorCode>VC&lt;1&gt;</vendorCode>",
            "                <param name=\"Длина &quot;м&quot;\" "
            "unit=\"м&amp;&quot;\">&lt;25&gt;</param>",
            "                <param name=\"Пусто\" unit=\"\"></param>",
            "                <description><![CDATA[a]]]]><![CDATA[>b]]]]><![CDATA[>c "
            "<b>ok</b> .]]></description>",
            "            </offer>",
        }));

    Lines expectedLog = {
        " Формируем xml",
        // The suppliers' names, for the count of each one's unpublished offers.
        " SQL: SELECT id, name, en FROM supplier ORDER BY id",
        " SQL: SELECT DISTINCT currency FROM product WHERE en=1",
        " SQL: SELECT id, parent_id, name FROM category AS cat WHERE en=1 AND parent_id IN (0)",
        " SQL: SELECT id, parent_id, name FROM category AS cat WHERE en=1 AND parent_id IN (3)",
        // Every offer's pictures and parameters, walked in step with the offers.
        " SQL: SELECT prod.id, pic.link FROM product AS prod JOIN picture AS pic ON "
        "pic.supplier_id=prod.supplier_id AND pic.supplier_prod_id=prod.supplier_prod_id AND "
        "pic.supplier_prod_id_code=ifnull(prod.supplier_prod_id_code, '') WHERE prod.en=1 AND "
        "pic.en=1 ORDER BY prod.id, pic.id",
        " SQL: SELECT prod.id, par.name, par.value, par.unit FROM product AS prod JOIN parameter "
        "AS par ON par.supplier_id=prod.supplier_id AND par.supplier_prod_id=prod.supplier_prod_id "
        "AND par.supplier_prod_id_code=ifnull(prod.supplier_prod_id_code, '') WHERE prod.en=1 AND "
        "par.en=1 ORDER BY prod.id, par.id",
        " SQL: SELECT id, supplier_id, supplier_category_id, supplier_prod_id, name, vendor, "
        "vendor_code, description, currency, price, oldprice, vendor_price, qnt, (SELECT id FROM "
        "category AS cat WHERE cat.supplier_cat_id=prod.supplier_category_id AND "
        "cat.supplier_id=prod.supplier_id), (SELECT id FROM productgroup AS grp WHERE "
        "grp.supplier_group_id=prod.supplier_group_id AND grp.supplier_id=prod.supplier_id), "
        "stock_status, supplier_prod_id_code FROM product AS prod WHERE en=1",
        " ProductQnt: 3",
        " ProductQnt: 3",
    };
    EXPECT_EQ(logTexts(), expectedLog);
}

TEST_F(OfferBlockTest, SavedCatalogueIsWellFormed) {
    WriteCatalogue(ctx());
    // The existing file's content must be replaced, not appended to.
    const std::string path = m_folder + "YML_for_import.xml";
    test::writeFile(path, "previous");
    std::string expected;
    // The saved file is the document's lines, each ended with CR LF.
    for (const auto& line : ctx().document.lines()) expected += line + "\r\n";
    SaveCatalogue(ctx().document, path);

    EXPECT_EQ(test::readFile(path), expected);
    // No file whose name starts with "YML_for_import.xml." may remain once the save is done.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("YML_for_import.xml."), std::string::npos)
            << "left behind: " << entry.path();

    // The well-formedness check depends on xmllint and is skipped when it is not installed.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
}

TEST_F(CatalogueWriterTest, SaveIntoAMissingFolderFailsAndLeavesNothing) {
    {
        // The inner block destroys the document before the checks, so they see whatever it leaves
        // on disk.
        base::DocumentFile document;
        EXPECT_THROW(document.begin(m_folder + "missing/"), std::runtime_error);
        document.begin(m_folder);
        document.add("x");
        EXPECT_THROW(SaveCatalogue(document, m_folder + "missing/YML_for_import.xml"),
                     std::runtime_error);
    }
    // A failed save must not create the folder or leave any file with the catalogue's name.
    EXPECT_FALSE(std::filesystem::exists(m_folder + "missing"));
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        EXPECT_EQ(entry.path().filename().string().find("YML_for_import.xml"), std::string::npos)
            << "left behind: " << entry.path();
}

// The one pass that escapes and drops must write what XmlEscape writes for any
// text XML accepts.
TEST(XmlTextTest, EscapesAsXmlEscapeAndDropsWhatXmlForbids) {
    // For text XML accepts, AppendXmlEscaped must match XmlEscape byte for byte, multibyte
    // characters included.
    for (const char* clean :
         {"", "plain", "a&b<c>d'e\"f", "&amp;", "Ёлка\t\r\n", "\xF0\x9F\x8E\x84"}) {
        std::string out;
        AppendXmlEscaped(out, clean);
        EXPECT_EQ(out, base::XmlEscape(clean)) << clean;
    }
    // Each row gives a raw text with its expected escaped form and CDATA form. Forbidden bytes are
    // dropped in both. In CDATA every "]]>" is split into "]]]]><![CDATA[>" so it cannot close the
    // section early. A ']' or '>' outside that sequence passes through.
    struct {
        std::string text;
        std::string escaped;
        std::string cdata;
    } cases[] = {
        {std::string("a\0b", 3), "ab", "ab"},
        {"\x01\x08\x0B\x0C\x0E\x1F|\x7F", "|\x7F", "|\x7F"},
        {"x\xEF\xBF\xBE\xEF\xBF\xBFy\xEF\xBF\xBD", "xy\xEF\xBF\xBD", "xy\xEF\xBF\xBD"},
        {"\xED\xA0\x80s\xED\xBF\xBF", "s", "s"},  // surrogates encoded
        {"\xC0\xAF\xE0\x80\xAFo", "o", "o"},      // overlong forms
        {"\xFF\x80k\xD0", "k", "k"},              // stray and cut short
        {"\xF4\x90\x80\x80z", "z", "z"},          // beyond U+10FFFF
        {"]]>", "]]&gt;", "]]]]><![CDATA[>"},
        {"]]]>]>", "]]]&gt;]&gt;", "]]]]]><![CDATA[>]>"},
        {"]]\x01>", "]]&gt;", "]]]]><![CDATA[>"},  // a dropped character joins the two
        {"]]x>", "]]x&gt;", "]]x>"},
    };
    // Both outputs start empty, so each must come only from its own function's handling of the
    // row.
    for (const auto& c : cases) {
        std::string escaped;
        std::string cdata;
        AppendXmlEscaped(escaped, c.text);
        AppendCDataContent(cdata, c.text);
        EXPECT_EQ(escaped, c.escaped);
        EXPECT_EQ(cdata, c.cdata);
    }
}

}  // namespace
}  // namespace tarnwell::catalogue
