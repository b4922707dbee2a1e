/*
 * Exercises SupplierStore against a DbFixture database with debug logging on, checking both the
 * stored rows and the exact SQL text that gets logged. Statements from insertSupplier and
 * updateSupplier log under " BB SQL: ", the rest under " SQL: ", and the lines helper picks each
 * set out of the fixture's log. The Excel settings columns follow kExcelSettingsFields, a table of
 * column names and member pointers that both these tests and the store's column list use. Failures
 * surface as StoreError and are logged whatever the debug setting.
 */
#include "db/SupplierStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/ExcelSettings.h"
#include "db/StoreError.h"
#include "support/DbFixture.h"

namespace tarnwell::db {
namespace {

class SupplierStoreTest : public ::testing::Test {
protected:
    // With debug on, every statement is logged; the tests compare those lines.
    SupplierStoreTest() { f.settings.setDebug(true); }

    // The log lines that begin with prefix, without it.
    std::vector<std::string> lines(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : f.logTexts())
            if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
        return out;
    }

    test::DbFixture f;
    // Members are initialised in declaration order, so f, and with it the connection and trace,
    // exists before store is built.
    SupplierStore store{f.connection.get(), f.ctx->trace};
};

// Gives the fields consecutive values in table order; numbered(1) yields 1 to 23, the VALUES the
// INSERT test expects.
db::ExcelSettings numbered(int first) {
    db::ExcelSettings s;
    int value = first;
    for (const auto& field : kExcelSettingsFields) s.*field.field = value++;
    return s;
}

TEST_F(SupplierStoreTest, FieldTableFollowsTheSettingsColumns) {
    // primary_key heads the column list although it is not in the field table.
    std::string joined = "primary_key";
    for (const auto& field : kExcelSettingsFields) joined += std::string(", ") + field.column;
    EXPECT_EQ(joined, db::ExcelSettingsColumns());
}

TEST_F(SupplierStoreTest, NameWithApostropheIsStoredAndFoundAgain) {
    SupplierRecord r;
    // The apostrophes must come out doubled in the logged statement, as 'O''Brien & Söhne'.
    r.name = "O'Brien & Söhne";
    r.link = "https://feed.example/o'b.xml";
    r.type = "xml";
    r.utf = 1;
    r.margin = "1000:1.2;";
    store.insertSupplier(r);
    EXPECT_EQ(
        lines(" BB SQL: "),
        std::vector<std::string>{
            "INSERT INTO Supplier (name, link, type, utf, margin) VALUES ('O''Brien & Söhne', "
            "'https://feed.example/o''b.xml', 'xml', 1, '1000:1.2;')"});
    EXPECT_TRUE(lines(" SQL: ").empty()) << "the editor's statement has its own debug line";

    const auto id = store.findSupplierId("O'Brien & Söhne");
    ASSERT_TRUE(id.has_value());
    const auto loaded = store.loadSupplier(*id);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->name, r.name);
    EXPECT_EQ(loaded->link, r.link);
    EXPECT_EQ(loaded->margin, r.margin);
    EXPECT_EQ(loaded->utf, 1);
    // en is not in the INSERT column list, so its value comes from the column default.
    EXPECT_EQ(loaded->en, 1) << "a new supplier takes the column default";

    EXPECT_TRUE(store.nameTaken("O'Brien & Söhne", 0));
    // The second argument is an id to exclude; with 0, no existing row is excluded.
    EXPECT_FALSE(store.nameTaken("O'Brien & Söhne", *id)) << "its own row is excluded";
    // SQLite's = compares text case-sensitively, so the lowercase name is not taken.
    EXPECT_FALSE(store.nameTaken("o'brien & söhne", 0)) << "compared as the database compares";
    EXPECT_EQ(lines(" SQL: ").back(),
              "SELECT id FROM supplier WHERE name='o''brien & söhne' AND id<>0");
}

TEST_F(SupplierStoreTest, UpdateWritesTheSupplierColumnsOnly) {
    f.sql(
        "INSERT INTO supplier (id, name, en, link, type, utf, margin) "
        "VALUES (7, 'Old', 0, 'l', 'xml', 0, 'm')");
    // The fields run id, name, en, link, type, utf, margin; en is 1 here, yet the stored row keeps
    // 0 because the update does not write en.
    SupplierRecord r{7, "New 'one'", 1, "C:\\prices\\new.xlsx", "excel", 0, "0"};
    store.updateSupplier(r);
    EXPECT_EQ(lines(" BB SQL: ").back(),
              "UPDATE Supplier SET name='New ''one''', link='C:\\prices\\new.xlsx', type='excel', "
              "utf=0, margin='0' WHERE id=7");
    EXPECT_EQ(f.scalar("SELECT name || '|' || link || '|' || type || '|' || en FROM supplier"),
              "New 'one'|C:\\prices\\new.xlsx|excel|0");
}

TEST_F(SupplierStoreTest, ListAndSwitches) {
    f.sql(
        "INSERT INTO supplier (id, name, en, link, type, utf, margin) VALUES "
        "(3, 'Бета', 1, 'b', 'xml', 1, 'x'), (1, 'Альфа', NULL, 'a', 'excel', 0, '')");
    std::vector<SupplierRecord> rows;
    store.loadSuppliers(rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(lines(" SQL: "), std::vector<std::string>{
                                   "SELECT id, name, en, link, type, utf, margin FROM supplier"});
    // The SELECT has no ORDER BY, so the test does not rely on row order.
    const auto& alpha = rows[0].id == 1 ? rows[0] : rows[1];
    EXPECT_EQ(alpha.name, "Альфа");
    EXPECT_EQ(alpha.en, 0) << "NULL reads as 0";
    EXPECT_EQ(alpha.type, "excel");

    store.saveEnabled(1, true);
    store.saveEnabled(3, false);
    EXPECT_EQ(lines(" SQL: ").back(), "UPDATE supplier SET en=0 WHERE id=3");
    EXPECT_EQ(f.scalar("SELECT group_concat(id || ':' || en, ' ') FROM "
                       "(SELECT id, en FROM supplier ORDER BY id)"),
              "1:1 3:0");
}

TEST_F(SupplierStoreTest, ExcelSettingsAreInsertedThenUpdated) {
    EXPECT_FALSE(store.loadExcelSettings(5).has_value());
    EXPECT_EQ(
        lines(" SQL: ").back(),
        "SELECT supplier_id, primary_key, page_category, pc_row_first, pc_col_category_id, "
        "pc_col_parent_category_id, pc_col_category_name, page_product, pp_row_first, "
        "pp_col_supplier_product_id, pp_col_supplier_category_id, pp_col_product_vendor_code, "
        "pp_col_product_name, pp_col_product_description, pp_col_product_price, "
        "pp_col_product_currency, pp_col_product_vendor, pp_col_product_qnt, "
        "pp_col_product_group, pp_col_product_image, pp_parameter_col_first, "
        "pp_parameter_col_last, pp_parameter_step, pp_parameter_name, pp_parameter_value "
        "FROM supplier_excel_settings WHERE supplier_id=5");

    // The first save looks for an existing row and, finding none, inserts one; the INSERT column
    // list leaves out primary_key.
    store.saveExcelSettings(5, numbered(1));
    auto sql = lines(" SQL: ");
    ASSERT_GE(sql.size(), 2u);
    EXPECT_EQ(sql[sql.size() - 2],
              "SELECT supplier_id FROM supplier_excel_settings WHERE supplier_id=5");
    EXPECT_EQ(sql.back(),
              "INSERT INTO supplier_excel_settings (supplier_id, page_category, pc_row_first, "
              "pc_col_category_id, pc_col_parent_category_id, pc_col_category_name, page_product, "
              "pp_row_first, pp_col_supplier_product_id, pp_col_supplier_category_id, "
              "pp_col_product_vendor_code, pp_col_product_name, pp_col_product_description, "
              "pp_col_product_price, pp_col_product_currency, pp_col_product_vendor, "
              "pp_col_product_qnt, pp_col_product_group, pp_col_product_image, "
              "pp_parameter_col_first, pp_parameter_col_last, pp_parameter_step, "
              "pp_parameter_name, pp_parameter_value)  VALUES (5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, "
              "11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23)");

    db::ExcelSettings changed = numbered(101);
    changed.ppParameterColLast = 16384;
    // The second save finds the row and updates it, and the count of 1 shows that no duplicate was
    // added.
    store.saveExcelSettings(5, changed);
    EXPECT_EQ(lines(" SQL: ").back(),
              "UPDATE supplier_excel_settings SET  page_category=101, pc_row_first=102, "
              "pc_col_category_id=103, pc_col_parent_category_id=104, pc_col_category_name=105, "
              "page_product=106, pp_row_first=107, pp_col_supplier_product_id=108, "
              "pp_col_supplier_category_id=109, pp_col_product_vendor_code=110, "
              "pp_col_product_name=111, pp_col_product_description=112, pp_col_product_price=113, "
              "pp_col_product_currency=114, pp_col_product_vendor=115, pp_col_product_qnt=116, "
              "pp_col_product_group=117, pp_col_product_image=118, pp_parameter_col_first=119, "
              "pp_parameter_col_last=16384, pp_parameter_step=121, pp_parameter_name=122, "
              "pp_parameter_value=123 WHERE supplier_id=5");
    EXPECT_EQ(f.scalar("SELECT count(*) FROM supplier_excel_settings"), "1");

    const auto loaded = store.loadExcelSettings(5);
    ASSERT_TRUE(loaded.has_value());
    // Checks a round trip for every field, with the column name as the failure message.
    for (std::size_t i = 0; i < std::size(kExcelSettingsFields); ++i)
        EXPECT_EQ((*loaded).*kExcelSettingsFields[i].field, changed.*kExcelSettingsFields[i].field)
            << kExcelSettingsFields[i].column;
}

TEST_F(SupplierStoreTest, FailingStatementIsLoggedWhateverDebugSays) {
    // With debug off, only the failing statement and its error are logged.
    f.settings.setDebug(false);
    // Without the table, the existence SELECT is the first statement to fail, so it is the one
    // StoreError carries.
    f.sql("DROP TABLE supplier_excel_settings");
    try {
        store.saveExcelSettings(2, numbered(1));
        FAIL() << "no error";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.statement(),
                  "SELECT supplier_id FROM supplier_excel_settings WHERE supplier_id=2");
        EXPECT_EQ(
            f.logTexts(),
            (std::vector<std::string>{
                " Err SQL: SELECT supplier_id FROM supplier_excel_settings WHERE supplier_id=2",
                std::string(" Err: ") + e.what()}));
        EXPECT_NE(std::string(e.what()).find("supplier_excel_settings"), std::string::npos);
    }
}

TEST_F(SupplierStoreTest, ListKeepsTheRowsReadBeforeAnError) {
    // The vector holds one record before the call and must still hold it after the throw.
    std::vector<SupplierRecord> rows{SupplierRecord{}};
    // A null connection makes every statement fail with "База данных не открыта".
    SupplierStore closed(nullptr, f.ctx->trace);
    EXPECT_THROW(closed.loadSuppliers(rows), StoreError);
    EXPECT_EQ(rows.size(), 1u);
    const auto texts = f.logTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2],
              " Err SQL: SELECT id, name, en, link, type, utf, margin FROM supplier");
    EXPECT_EQ(texts.back(), " Err: База данных не открыта");
}

}  // namespace
}  // namespace tarnwell::db
