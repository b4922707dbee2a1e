/*
 * Tests SupplierRows and SwitchOffUnrefreshed. SupplierRows writes one supplier's products,
 * parameters, pictures and variant groups. A repeated import runs statements only for rows that
 * differ and switches off (en=0) rows the import did not store. SwitchOffUnrefreshed switches off
 * the rows of suppliers that a run did not refresh. importFeed shows the call order an import
 * uses: build SupplierRows, store each group, product, parameter and picture, call switchOffUnseen
 * into a WriteBatch, then finish the batch. The tests compare whole-table snapshots and use
 * db::StatementCount to count the statements an import runs.
 */
#include "import/SupplierRows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "db/Query.h"
#include "db/WriteBatch.h"
#include "support/DbFixture.h"

namespace tarnwell::import {
namespace {

using test::DbFixture;

// Every row of the four tables, flags included, in id order.
std::vector<std::string> snapshot(DbFixture& f) {
    // Prefixing each row with its table name keeps equal rows of different tables apart. ORDER BY
    // id makes whole snapshots comparable with EXPECT_EQ.
    std::vector<std::string> all;
    for (const char* select : {"SELECT 'product', * FROM product ORDER BY id",
                               "SELECT 'parameter', * FROM parameter ORDER BY id",
                               "SELECT 'picture', * FROM picture ORDER BY id",
                               "SELECT 'productgroup', * FROM productgroup ORDER BY id"}) {
        for (const std::string& row : f.rows(select)) all.push_back(row);
    }
    return all;
}

// Fixed values for every field but name and price, so expected rows differ only where a case
// changes something.
ProductRow product(const std::string& name, float price) {
    ProductRow p;
    p.category = 5;
    p.name = name;
    p.vendor = "Вендор";
    p.description = "Описание";
    p.currency = "UAH";
    p.price = price;
    p.quantity = 1;
    p.stockStatus = 1;
    return p;
}

// One import of supplier 1 as the feed import makes it: offers "A-1" and "B-2"
// with parameters and pictures, the first in variant group 9.
struct Feed {
    // A default Feed is the baseline import; each case changes a single field of it.
    float priceA = 150.0f;
    std::string colourA = "Красный";
    std::string unitA;
    bool withB = true;
    bool secondPictureA = true;
    bool disabledA = false;
};

void importFeed(DbFixture& f, const Feed& feed) {
    db::WriteBatch batch(*f.connection);
    // Supplier 1; the third argument is true here, while the workbook test passes false. The key's
    // last part is the offer code, nullopt when an import has none.
    SupplierRows rows(f.ctx->writing, 1, true);
    const ProductKey a{1, 1, "A-1"};
    ProductRow pa = product("Первый", feed.priceA);
    pa.variantGroup = 9;
    pa.oldPrice = 200.0f;
    pa.disabled = feed.disabledA;
    // Stores group 9, which the first product names as its variant group.
    rows.storeVariantGroup(9);
    rows.storeProduct(a, pa);
    rows.storeParameter(a, "Цвет", feed.colourA, feed.unitA);
    rows.storeParameter(a, "Вес", "2", "кг");
    rows.storePicture(a, "http://x/a1.jpg");
    if (feed.secondPictureA) rows.storePicture(a, "http://x/a2.jpg");
    if (feed.withB) {
        const ProductKey b{1, 2, "B-2"};
        rows.storeProduct(b, product("Второй", 99.99f));
        rows.storeParameter(b, "Цвет", "Синий", "");
        rows.storePicture(b, "http://x/b.jpg");
    }
    // Runs after every store: whatever this import did not store is switched off, in the batch
    // that finish then completes.
    rows.switchOffUnseen(batch);
    batch.finish();
}

TEST(SupplierRowsTest, TheSameFeedAgainWritesNothing) {
    DbFixture f;
    importFeed(f, {});
    const auto first = snapshot(f);
    // 2 products, 3 parameters, 3 pictures and 1 variant group.
    ASSERT_EQ(first.size(), 9u);

    const auto before = db::StatementCount();
    importFeed(f, {});
    // The four reads of the supplier's rows, and not one write.
    EXPECT_EQ(db::StatementCount() - before, 4u);
    EXPECT_EQ(snapshot(f), first);
}

// Each change of the second import against a fresh first one: the rows it
// must leave, and how many statements beyond the four reads it may take.
TEST(SupplierRowsTest, ASecondImportWritesExactlyWhatChanged) {
    // change is a captureless lambda, converted to a plain function pointer; writes counts the
    // statements beyond the four reads.
    struct Case {
        const char* what;
        void (*change)(Feed&);
        std::vector<std::string> changed;  // rows that differ from the first import's
        std::uint64_t writes;
    };
    // A dropped offer costs three writes, one for each of its switched-off rows in three tables. A
    // disabled product is stored switched off, just as a vanished one is.
    const std::vector<Case> cases = {
        {"a new price",
         [](Feed& x) { x.priceA = 151.5f; },
         {"product|1|1|5|1|A-1|9|Первый|Вендор||Описание|UAH|151.5|200.0|0.0|1|1|1"},
         1},
        {"a new parameter value",
         [](Feed& x) { x.colourA = "Зелёный"; },
         {"parameter|1|1|1|A-1|Цвет|Зелёный|1|"},
         1},
        {"a unit where there was none",
         [](Feed& x) { x.unitA = "шт"; },
         {"parameter|1|1|1|A-1|Цвет|Красный|1|шт"},
         1},
        {"a vanished offer: it and its rows switched off",
         [](Feed& x) { x.withB = false; },
         {"product|2|1|5|2|B-2|0|Второй|Вендор||Описание|UAH|99.99|0.0|0.0|1|0|1",
          "parameter|3|1|2|B-2|Цвет|Синий|0|", "picture|3|1|2|B-2|http://x/b.jpg|0"},
         3},
        {"a vanished picture",
         [](Feed& x) { x.secondPictureA = false; },
         {"picture|2|1|1|A-1|http://x/a2.jpg|0"},
         1},
        {"a disabled category",
         [](Feed& x) { x.disabledA = true; },
         {"product|1|1|5|1|A-1|9|Первый|Вендор||Описание|UAH|150.0|200.0|0.0|1|0|1"},
         1},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case, so the writes counted belong to that case's change alone.
        DbFixture f;
        importFeed(f, {});
        const auto first = snapshot(f);
        const auto before = db::StatementCount();
        Feed second;
        c.change(second);
        importFeed(f, second);
        EXPECT_EQ(db::StatementCount() - before, 4 + c.writes) << c.what;

        std::vector<std::string> changed;
        // The changed rows are those in the new snapshot that the first one lacks, so an unchanged
        // row never shows up.
        for (const std::string& row : snapshot(f))
            if (std::find(first.begin(), first.end(), row) == first.end()) changed.push_back(row);
        EXPECT_EQ(changed, c.changed) << c.what;

        // Back to the first feed: everything as it was.
        importFeed(f, {});
        EXPECT_EQ(snapshot(f), first) << c.what;
    }
}

// Rows written by hand or by older versions: the row the SQL lookup by the
// same key meets first is the one kept up to date, the others are switched off.
TEST(SupplierRowsTest, TheRowFoundIsTheOneTheSqlLookupWouldFind) {
    // Duplicates for key 1/1/"A-1" (ids 7 and 3), a row whose product id is text, rows without a
    // code, rows with codes "b" and "a", and two copies of group 9.
    DbFixture f;
    f.sql(
        "INSERT INTO product (id, supplier_id, supplier_prod_id, supplier_prod_id_code, name, en) "
        "VALUES (7, 1, 1, 'A-1', 'newer twin', 1), (3, 1, 1, 'A-1', 'older twin', 1), "
        "(4, 1, 'x', 'A-1', 'text number', 1), (5, 1, 2, NULL, 'no code', 0), "
        "(6, 1, 2, 'b', 'code b', 1), (8, 1, 3, 'b', 'code b', 1), (9, 1, 3, 'a', 'code a', 1)");
    f.sql(
        "INSERT INTO productgroup (id, supplier_id, supplier_group_id, en) VALUES "
        "(2, 1, 9, 1), (1, 1, 9, 1)");
    {
        db::WriteBatch batch(*f.connection);
        SupplierRows rows(f.ctx->writing, 1, true);
        rows.storeProduct({1, 1, "A-1"}, product("feed", 1.0f));
        // Without the feed's code (a workbook), NULL comes first, then the codes in order.
        rows.storeProduct({1, 2, std::nullopt}, product("workbook", 2.0f));
        rows.storeProduct({1, 3, std::nullopt}, product("workbook", 3.0f));
        rows.storeVariantGroup(9);
        rows.switchOffUnseen(batch);
        batch.finish();
    }
    // Of each set of duplicates, the lowest id is the one updated (3 and group 1). Without a code,
    // the NULL-code row 5 beats "b", and "a" (id 9) beats "b" (id 8). Row 5 is switched back on
    // even though it started off. Every row not chosen is switched off, including the text-id row
    // 4.
    EXPECT_EQ(f.rows("SELECT id, name, en FROM product ORDER BY id"),
              (std::vector<std::string>{"3|feed|1", "4|text number|0", "5|workbook|1", "6|code b|0",
                                        "7|newer twin|0", "8|code b|0", "9|workbook|1"}));
    EXPECT_EQ(f.rows("SELECT id, en FROM productgroup ORDER BY id"),
              (std::vector<std::string>{"1|1", "2|0"}));
}

TEST(SupplierRowsTest, AWorkbookStoresItsOwnPicturesAfterTheyAreSwitchedOff) {
    DbFixture f;
    f.sql(
        "INSERT INTO picture (supplier_id, supplier_prod_id, link, en) VALUES "
        "(1, 1, 'a.jpg', 1), (2, 1, 'b.jpg', 1)");
    // With the third argument false, construction alone switches off supplier 1's pictures, before
    // anything is stored; supplier 2's stay on.
    SupplierRows rows(f.ctx->writing, 1, false);
    EXPECT_EQ(f.rows("SELECT supplier_id, en FROM picture ORDER BY id"),
              (std::vector<std::string>{"1|0", "2|1"}));
}

TEST(SupplierRowsTest, RowsOfSuppliersNotImportedAreSwitchedOff) {
    DbFixture f;
    // Per table: a refreshed supplier, another supplier, a NULL supplier and a NULL flag.
    for (const char* table : {"product", "parameter", "picture"})
        f.sql(std::string("INSERT INTO ") + table +
              " (supplier_id, supplier_prod_id, en) VALUES (1, 1, 1), (2, 1, 1), (NULL, 1, 1), "
              "(3, 1, NULL)");
    f.sql(
        "INSERT INTO productgroup (supplier_id, supplier_group_id, en) VALUES (1, 1, 1), "
        "(2, 1, 1)");
    f.ctx->refreshedSuppliers = {1};
    SwitchOffUnrefreshed(*f.ctx);
    // Everything but supplier 1's row ends at 0, including rows with a NULL supplier or a NULL
    // flag.
    for (const char* table : {"product", "parameter", "picture"})
        EXPECT_EQ(f.rows(std::string("SELECT en FROM ") + table + " ORDER BY id"),
                  (std::vector<std::string>{"1", "0", "0", "0"}))
            << table;
    EXPECT_EQ(f.rows("SELECT en FROM productgroup ORDER BY id"),
              (std::vector<std::string>{"1", "0"}));

    f.ctx->refreshedSuppliers.clear();
    // With no supplier refreshed, every product is switched off; IS NOT 0 also counts NULL flags
    // as on.
    SwitchOffUnrefreshed(*f.ctx);
    EXPECT_EQ(f.rows("SELECT count(*) FROM product WHERE en IS NOT 0"),
              (std::vector<std::string>{"0"}));
}

}  // namespace
}  // namespace tarnwell::import
