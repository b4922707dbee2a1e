// The Excel phase against a real Data.db3: a supplier's price list read from
// its workbook into categories, products, variant groups, parameters and
// pictures, with what the log and the message list say about it.

#include "excel/ExcelImport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "db/DbError.h"
#include "excel/ColumnDetection.h"
#include "support/DbFixture.h"
#include "support/TempDir.h"
#include "workbook/CellReads.h"
#include "workbook/SheetValues.h"
#include "workbook/TestWorkbook.h"

namespace tarnwell::excel {

using db::ExcelSettings;
using workbook::ReadCellInt;
using workbook::ReadCellKey;
using workbook::ReadCellText;
using workbook::SheetValues;
namespace {

namespace fs = std::filesystem;
using test::DbFixture;
using test::TestSheet;

const std::string kWorkbooks = std::string(TARNWELL_TEST_DATA) + "/workbooks/";
const std::string kPriceList = kWorkbooks + "import-price-list.xlsx";

// The settings of the price list: groups on sheet 1 from row 2, products on
// sheet 2 from row 3 (a title line and the header above), parameters as
// name, unit, value in columns 12 to 17.
const char* const kPriceListSettings =
    "page_category, pc_row_first, pc_col_category_id, pc_col_parent_category_id, "
    "pc_col_category_name, page_product, pp_row_first, pp_col_supplier_product_id, "
    "pp_col_supplier_category_id, pp_col_product_vendor_code, pp_col_product_name, "
    "pp_col_product_description, pp_col_product_price, pp_col_product_currency, "
    "pp_col_product_vendor, pp_col_product_qnt, pp_col_product_group, pp_col_product_image, "
    "pp_parameter_col_first, pp_parameter_col_last, pp_parameter_step, pp_parameter_name, "
    "pp_parameter_value) VALUES (1, 2, 1, 2, 3, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, "
    "3, "
    "0, 2)";

class ExcelImportTest : public ::testing::Test {
protected:
    std::vector<std::string> rows(const std::string& select) { return f.rows(select); }

    void addSupplier(int id, const std::string& name, const std::string& link,
                     const std::string& margin = "1000000:1.1;5000:1.3;") {
        // Type 'excel' and en 1 make the supplier match the import's supplier query, "WHERE en=1
        // AND type='excel'".
        f.sql("INSERT INTO supplier (id, name, en, link, type, utf, margin) VALUES (" +
              std::to_string(id) + ", '" + name + "', 1, '" + link + "', 'excel', 0, '" + margin +
              "')");
    }
    void addPriceListSettings(int supplierId) {
        // kPriceListSettings leaves out supplier_id, so the new row has a NULL id that the next
        // statement claims; insert and update must stay paired, or a second NULL row would be
        // claimed as well.
        f.sql(std::string("INSERT INTO supplier_excel_settings (") + kPriceListSettings);
        f.sql("UPDATE supplier_excel_settings SET supplier_id=" + std::to_string(supplierId) +
              " WHERE supplier_id IS NULL");
    }
    // The price-list supplier with a markup on one category and one category
    // switched off by the shop.
    void addPriceListSupplier(int id = 1, const std::string& link = kPriceList) {
        addSupplier(id, "Инструмент-Опт", link);
        addPriceListSettings(id);
        // Category 12 carries its own markup rule, and category 21 has margin '-1', the shop's
        // switch-off.
        f.sql("INSERT INTO category (supplier_id, supplier_cat_id, margin) VALUES (" +
              std::to_string(id) + ", 12, '10000:1.5;'), (" + std::to_string(id) + ", 21, '-1')");
    }
    // What the run driver does before each run's import.
    void run() {
        // Every row is disabled first; the rows the import meets again are enabled, so rows still
        // at en=0 afterwards were not in the list.
        for (const char* table : {"category", "product", "parameter", "picture", "productgroup"})
            f.sql(std::string("UPDATE ") + table + " SET en=0");
        ImportExcelFeeds(*f.ctx);
    }
    std::vector<std::string> linesStartingWith(const std::string& prefix) {
        std::vector<std::string> found;
        for (const auto& line : f.logTexts())
            if (line.starts_with(prefix)) found.push_back(line.substr(prefix.size()));
        return found;
    }
    std::string workbook(const std::string& name, const std::vector<TestSheet>& sheets) {
        const std::string path = f.folder + name;
        test::WriteXlsx(path, sheets);
        return path;
    }

    DbFixture f;
};

// Prices follow the rules: 3499.9 is below 5000, so times 1.3 gives 4549.87; "4 299,00" reads as
// 4299, times 1.3 gives 5588.7; in category 12, 5999 times 1.5 gives 8998.5 and 650 gives 975;
// 15000 in switched-off category 21 becomes -15000.
TEST_F(ExcelImportTest, PriceListBecomesCategoriesProductsGroupsParametersAndPictures) {
    addPriceListSupplier();
    run();

    // Groups: the empty row and the total line below them are no groups; the
    // shop's markups survive.
    EXPECT_EQ(
        rows("SELECT supplier_cat_id, supplier_parent_cat_id, name, en, margin FROM category "
             "ORDER BY supplier_cat_id"),
        (std::vector<std::string>{"10|0|Электроинструмент|1|0", "11|10|Дрели и шуруповёрты|1|0",
                                  "12|10|Пилы 'Бобр' и ножовки|1|10000:1.5;",
                                  "20|0|Садовая техника|1|0", "21|20|Газонокосилки|1|-1"}));

    // Products: the supplier's rule below 5000 is 1.3, above it 1.1; group 12
    // has 1.5 of its own; group 21 is switched off (negated, en 0). An empty
    // price is 0; only a lone "+" is available. The row whose price has two
    // points is not stored, nor the empty and total lines.
    EXPECT_EQ(
        rows("SELECT supplier_prod_id, supplier_category_id, supplier_group_id, vendor_code, name, "
             "vendor, currency, printf('%.3f', price), oldprice, vendor_price, qnt, stock_status, "
             "en, supplier_prod_id_code FROM product ORDER BY supplier_prod_id"),
        (std::vector<std::string>{
            "1001|11|501|DR-500|Дрель ударная «Мастер» 500 Вт|Мастер|UAH|4549.870|0.0|0.0|1|1|1|",
            "1002|11|501|DR-700|Дрель ударная «Мастер» 700 Вт|Мастер|UAH|5588.700|0.0|0.0|1|1|1|",
            "1003|12|0|SAW-185|Пила дисковая 185 мм|Бобр|UAH|8998.500|0.0|0.0|0|0|1|",
            "1004|21|0|MOW-40|Газонокосилка электрическая|Газон|UAH|-15000.000|0.0|0.0|1|1|0|",
            "1005|12|0|SAW-H|Ножовка по дереву 'Зубр'|Зубр|UAH|975.000|0.0|0.0|0|0|1|",
            "1006|11|0|DR-BIT|Набор свёрл|Мастер|UAH|0.000|0.0|0.0|1|1|1|"}));
    const std::string description =
        f.scalar("SELECT description FROM product WHERE supplier_prod_id=1001");
    EXPECT_NE(description.find("Ударная дрель для бетона"), std::string::npos) << description;
    // The description keeps its text with the markup stripped.
    EXPECT_EQ(description.find("<p>"), std::string::npos) << description;

    EXPECT_EQ(rows("SELECT supplier_group_id, en FROM productgroup"),
              (std::vector<std::string>{"501|1"}));

    // Parameter groups read name and value, skipping the unit; empty groups
    // are stored with an empty name, which the catalogue leaves out.
    EXPECT_EQ(rows("SELECT supplier_prod_id, name, value, en FROM parameter WHERE name<>'' "
                   "ORDER BY id"),
              (std::vector<std::string>{"1001|Мощность|500|1", "1001|Вес|1,8|1",
                                        "1002|Мощность|700|1", "1003|Диаметр диска|185|1"}));
    // Parameter groups start at columns 12 and 15 (step 3), with the name at offset 0 and the
    // value at offset 2; groups with empty cells still give a row, with an empty name.
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM parameter WHERE name=''"), "5");

    // Two links of one cell, each trimmed; empty pieces are skipped.
    EXPECT_EQ(rows("SELECT supplier_prod_id, link, en FROM picture ORDER BY id"),
              (std::vector<std::string>{"1001|https://img.example.com/dr500-1.jpg|1",
                                        "1001|https://img.example.com/dr500-2.jpg|1",
                                        "1002|https://img.example.com/dr700.jpg|1",
                                        "1004|https://img.example.com/mow40.jpg|1",
                                        "1005|https://img.example.com/saw-h.jpg|1"}));

    EXPECT_EQ(
        f.log.msgLines(),
        (std::vector<std::string>{
            "Обрабатываем EXCEL файлы поставщиков", "Поставщик: Инструмент-Опт",
            "Ошибка. Поставщик: Инструмент-Опт: '1.299.00' is not a valid floating point value",
            // The row whose product number is a text is told, not dropped silently.
            "Поставщик: Инструмент-Опт. Пропущено строк без числового кода товара: 1"}));
    EXPECT_EQ(linesStartingWith(" Строк: "), (std::vector<std::string>{"8 Колонок: 3"}));
    EXPECT_EQ(
        linesStartingWith(" TmpStr: "),
        (std::vector<std::string>{"3499.9", "4 299,00", "5999", "15000", "650", "", "1.299.00"}));
    const auto errors = linesStartingWith(" Ошибка. Поставщик: ");
    // The failing price is reported with its sheet row, 9.
    EXPECT_EQ(errors, (std::vector<std::string>{"Инструмент-Опт. Строка: 9"}));
    EXPECT_EQ(linesStartingWith(" Err: ").size(), 1u);
}

TEST_F(ExcelImportTest, XlsAndXlsxOfOneListGiveTheSameRows) {
    addPriceListSupplier(1, kPriceList);
    addPriceListSupplier(2, kWorkbooks + "import-price-list.xls");
    run();
    // Each entry is a column list with its FROM; the WHERE and ORDER BY are appended per supplier,
    // so the .xlsx and .xls imports are compared row by row.
    for (const std::string columns :
         {"supplier_cat_id, supplier_parent_cat_id, name, en FROM category",
          "supplier_prod_id, supplier_category_id, supplier_group_id, name, vendor, vendor_code, "
          "description, currency, price, qnt, en, stock_status FROM product",
          "supplier_prod_id, name, value, en FROM parameter",
          "supplier_prod_id, link, en FROM picture", "supplier_group_id, en FROM productgroup"}) {
        SCOPED_TRACE(columns);
        const auto xlsx = rows("SELECT " + columns + " WHERE supplier_id=1 ORDER BY id");
        EXPECT_FALSE(xlsx.empty());
        EXPECT_EQ(rows("SELECT " + columns + " WHERE supplier_id=2 ORDER BY id"), xlsx);
    }
}

TEST_F(ExcelImportTest, SecondRunFindsEveryRowAndUpdatesItInPlace) {
    addPriceListSupplier();
    // A link stored before that contains the list's link is taken over by it.
    f.sql(
        "INSERT INTO picture (supplier_id, supplier_prod_id, link, en) VALUES "
        "(1, 1002, 'https://img.example.com/dr700.jpg?size=big', 0)");
    run();
    const char* const tables[] = {"category", "product", "productgroup", "parameter", "picture"};
    std::vector<std::vector<std::string>> first;
    for (const char* table : tables)
        first.push_back(rows(std::string("SELECT id FROM ") + table + " ORDER BY id"));
    EXPECT_EQ(f.scalar("SELECT id || ' ' || link FROM picture WHERE supplier_prod_id=1002"),
              "1 https://img.example.com/dr700.jpg");

    // The shop changes a markup between the runs.
    f.sql("UPDATE category SET margin='100000:2;' WHERE supplier_cat_id=11");
    run();
    for (std::size_t i = 0; i < std::size(tables); ++i) {
        SCOPED_TRACE(tables[i]);
        EXPECT_EQ(rows(std::string("SELECT id FROM ") + tables[i] + " ORDER BY id"), first[i]);
        // Only the product in switched-off category 21 stays at en=0 after the second run.
        EXPECT_EQ(f.scalar(std::string("SELECT COUNT(*) FROM ") + tables[i] + " WHERE en=0"),
                  std::string(tables[i]) == "product" ? "1" : "0");
    }
    // Category 11's new rule applies on the second run: 3499.9 times 2 gives 6999.8.
    EXPECT_EQ(f.scalar("SELECT printf('%.3f', price) FROM product WHERE supplier_prod_id=1001"),
              "6999.800");
}

TEST_F(ExcelImportTest, PicturesOfOneCellKeepTheirOwnRowsWhenOneLinkHoldsAnother) {
    const std::string path = workbook(
        "pictures.xlsx", {{{"id"}, {1.0}},
                          {{"id", "links"},
                           {1.0, "https://x/1.jpg?w=200, https://x/1.jpg, https://x/1.jpg"},
                           {2.0, "https://x/axb.jpg ,https://x/a_b.jpg,"}}});
    addSupplier(1, "Картинки", path);
    f.sql(
        "INSERT INTO supplier_excel_settings (supplier_id, page_category, pc_row_first, "
        "page_product, pp_row_first, pp_col_supplier_product_id, pp_col_product_image, "
        "pp_parameter_col_first, pp_parameter_col_last) VALUES (1, 1, 2, 2, 2, 1, 2, 1, 0)");
    const std::vector<std::string> expected{"1|https://x/1.jpg?w=200|1", "1|https://x/1.jpg|1",
                                            "2|https://x/axb.jpg|1", "2|https://x/a_b.jpg|1"};
    run();
    EXPECT_EQ(rows("SELECT supplier_prod_id, link, en FROM picture ORDER BY id"), expected);
    // The second run must find the same picture rows rather than add to them.
    run();
    EXPECT_EQ(rows("SELECT supplier_prod_id, link, en FROM picture ORDER BY id"), expected);
}

TEST_F(ExcelImportTest, RowErrorsEndOnlyTheirRowAndTellTheUserOnce) {
    const std::string path = workbook("errors.xlsx", {{{"id"}, {1.0}},
                                                      {{"id", "group", "name", "price"},
                                                       {1.0, 1.0, "Хороший", 100.0},
                                                       {2.0, 1.0, "Две точки", "1.2.3"},
                                                       {3.0, 2.0, "Плохое правило", 100.0},
                                                       {4.0, 1.0, "Тоже хороший", "99,5"}}});
    addSupplier(1, "Ошибки", path, "1000:1.5;");
    f.sql(
        "INSERT INTO supplier_excel_settings (supplier_id, page_category, pc_row_first, "
        "page_product, pp_row_first, pp_col_supplier_product_id, pp_col_supplier_category_id, "
        "pp_col_product_name, pp_col_product_price, pp_parameter_col_first, "
        "pp_parameter_col_last) VALUES (1, 1, 2, 2, 2, 1, 2, 3, 4, 1, 0)");
    // A markup rule whose limit does not convert.
    f.sql("INSERT INTO category (supplier_id, supplier_cat_id, margin) VALUES (1, 2, '1..0:2;')");
    run();

    EXPECT_EQ(rows("SELECT supplier_prod_id, printf('%.2f', price) FROM product ORDER BY id"),
              (std::vector<std::string>{"1|150.00", "4|149.25"}));
    EXPECT_EQ(linesStartingWith(" Ошибка. Поставщик: "),
              (std::vector<std::string>{"Ошибки. Строка: 3", "Ошибки. Строка: 4"}));
    EXPECT_EQ(linesStartingWith(" Err: ").size(), 2u);
    const auto messages = f.log.msgLines();
    // Once, with the reason of the first error.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) {
                                return m.starts_with("Ошибка. Поставщик: Ошибки: ");
                            }),
              1);
}

// Five suppliers, each failing in its own way except the last; each is handled in turn, and a
// failure ends only its own supplier.
TEST_F(ExcelImportTest, SupplierThatFailsEndsAloneAndTheNextOneIsImported) {
    const std::string notAWorkbook = f.folder + "price.xlsx";
    test::writeFile(notAWorkbook, "Это не книга");
    addSupplier(1, "Не книга", notAWorkbook);
    addPriceListSettings(1);
    addSupplier(2, "Нет листа", kPriceList);
    addPriceListSettings(2);
    // The price list has two sheets, so sheet 7 is missing.
    f.sql("UPDATE supplier_excel_settings SET page_product=7 WHERE supplier_id=2");
    // Supplier 3 gets no settings row at all.
    addSupplier(3, "Без настроек", kPriceList);
    addSupplier(4, "Нет файла", f.folder + "absent.xlsx");
    addPriceListSettings(4);
    addPriceListSupplier(5);
    run();

    EXPECT_EQ(
        f.log.msgLines(),
        (std::vector<std::string>{
            "Обрабатываем EXCEL файлы поставщиков", "Поставщик: Не книга",
            "Ошибка. Поставщик: Не книга: Файл " + notAWorkbook +
                " не является книгой Excel (.xlsx, .xlsm или .xls)",
            "Поставщик: Нет листа",
            "Ошибка. Поставщик: Нет листа: В книге " + kPriceList +
                " нет листа номер 7 (листов: 2)",
            "Поставщик: Без настроек",
            "Отсутствуют настройки документа для поставщика Без настроек", "Поставщик: Нет файла",
            "Отсутствуют файл " + f.folder + "absent.xlsx", "Поставщик: Инструмент-Опт",
            "Ошибка. Поставщик: Инструмент-Опт: '1.299.00' is not a valid floating point value",
            // The row whose product number is a text is told, not dropped silently.
            "Поставщик: Инструмент-Опт. Пропущено строк без числового кода товара: 1"}));
    const auto errors = linesStartingWith(" Err: ");
    ASSERT_GE(errors.size(), 2u);
    EXPECT_NE(errors[0].find(notAWorkbook), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("7"), std::string::npos) << errors[1];
    // The supplier whose products sheet is missing still has its groups.
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM category WHERE supplier_id=2 AND en=1"), "5");
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM product WHERE supplier_id=2"), "0");
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM product WHERE supplier_id=5"), "6");
}

// Settings that are zero, negative or beyond the sheet: a failed read keeps its default,
// a missing sheet is a clear error; never a crash, a hang or a product of rows without numbers.
struct BadSettingsCase {
    const char* name;
    // A SET clause applied after the standard price-list settings.
    const char* update;
    const char* products;    // COUNT(*) of product rows
    const char* parameters;  // COUNT(*) of parameters with a name
    const char* pictures;
    const char* categories;
    const char* logLine;  // a line the log must hold, or ""
};

// Examples: with price column 0, the row whose price failed is stored at 0.00, giving 7 products;
// with groups column 0 or sheet 0, only the two pre-inserted categories exist; with product number
// column 0, no product is stored.
const BadSettingsCase kBadSettings[] = {
    {"groups from row 0", "pc_row_first=0", "6", "4", "5", "5", ""},
    {"groups from a negative row", "pc_row_first=-2147483648", "6", "4", "5", "5", ""},
    {"groups column 0", "pc_col_category_id=0", "6", "4", "5", "2", ""},
    {"groups beyond the used range", "pc_col_category_id=40", "6", "4", "5", "2", ""},
    {"products from a negative row", "pp_row_first=-5", "6", "4", "5", "5", ""},
    {"products below the last row", "pp_row_first=100", "0", "0", "0", "5", ""},
    {"product number column 0", "pp_col_supplier_product_id=0", "0", "0", "0", "5", ""},
    {"price column 0", "pp_col_product_price=0", "7", "4", "5", "5", " TmpStr: 0.00"},
    {"picture column beyond the used range", "pp_col_product_image=99", "6", "4", "0", "5", ""},
    {"parameters first after last", "pp_parameter_col_first=16, pp_parameter_col_last=12", "6", "0",
     "5", "5", ""},
    {"parameter step 0", "pp_parameter_step=0", "6", "0", "5", "5",
     " Err: Шаг колонок параметров (pp_parameter_step) равен 0, а должен быть не меньше 1: "
     "параметры товаров не сохраняются"},
    {"parameter step negative", "pp_parameter_step=-3", "6", "0", "5", "5", ""},
    {"groups sheet 0", "page_category=0", "0", "0", "0", "2", ""},
    {"products sheet beyond the last", "page_product=3", "0", "0", "0", "5", ""},
};

TEST_F(ExcelImportTest, BadSettingsGiveTheDefaultOrAClearError) {
    for (const BadSettingsCase& c : kBadSettings) {
        SCOPED_TRACE(c.name);
        // A fresh database per case, so no case sees the rows of another.
        DbFixture local;  // each case on a database of its own
        local.sql(std::string("INSERT INTO supplier (id, name, en, link, type, margin) VALUES "
                              "(1, 'П', 1, '") +
                  kPriceList + "', 'excel', '1000000:1.1;5000:1.3;')");
        local.sql(std::string("INSERT INTO supplier_excel_settings (") + kPriceListSettings);
        local.sql("UPDATE supplier_excel_settings SET supplier_id=1");
        local.sql(std::string("UPDATE supplier_excel_settings SET ") + c.update);
        local.sql(
            "INSERT INTO category (supplier_id, supplier_cat_id, margin) VALUES "
            "(1, 12, '10000:1.5;'), (1, 21, '-1')");

        // Called without run(), as each database is new and has no earlier rows to disable.
        ImportExcelFeeds(*local.ctx);

        EXPECT_EQ(local.scalar("SELECT COUNT(*) FROM product"), c.products);
        EXPECT_EQ(local.scalar("SELECT COUNT(*) FROM parameter WHERE name<>''"), c.parameters);
        EXPECT_EQ(local.scalar("SELECT COUNT(*) FROM picture"), c.pictures);
        EXPECT_EQ(local.scalar("SELECT COUNT(*) FROM category"), c.categories);
        // An empty logLine means the case checks no log line.
        if (*c.logLine) {
            const auto lines = local.logTexts();
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.logLine), lines.end());
        }
    }
}

// Parameter groups whose cells all lie outside the sheet read two empty texts;
// a range of billions of such columns stores what the few around the sheet
// store, and in no more time.
TEST_F(ExcelImportTest, ParameterRangeFarBeyondTheSheetStoresWhatTheSheetHolds) {
    const auto parameters = [&](const std::string& update) {
        DbFixture local;
        local.sql(
            std::string("INSERT INTO supplier (id, name, en, link, type) VALUES (1, 'П', 1, '") +
            kPriceList + "', 'excel')");
        local.sql(std::string("INSERT INTO supplier_excel_settings (") + kPriceListSettings);
        local.sql("UPDATE supplier_excel_settings SET supplier_id=1, " + update);
        ImportExcelFeeds(*local.ctx);
        return local.rows("SELECT supplier_prod_id, name, value, en FROM parameter ORDER BY id");
    };
    for (const char* offsets : {"pp_parameter_name=0, pp_parameter_value=2",
                                "pp_parameter_name=-30, pp_parameter_value=40",
                                "pp_parameter_name=5, pp_parameter_value=-1"}) {
        SCOPED_TRACE(offsets);
        // Both ranges are multiples of 3 at each end (-51 and -1999999998, 72 and 2000000001), so
        // with step 3 their groups fall on the same columns around the sheet and must store the
        // same rows.
        const auto near = parameters(std::string(offsets) +
                                     ", pp_parameter_col_first=-51, pp_parameter_col_last=72, "
                                     "pp_parameter_step=3");
        // More than six rows shows that the near range actually reads parameters, so the equality
        // is not between two empty results.
        EXPECT_GT(near.size(), 6u);
        EXPECT_EQ(parameters(std::string(offsets) +
                             ", pp_parameter_col_first=-1999999998, "
                             "pp_parameter_col_last=2000000001, pp_parameter_step=3"),
                  near);
    }
}

TEST_F(ExcelImportTest, AStockCountAboveZeroIsInStockAsAPlusIs) {
    const std::string path = workbook("stock.xlsx", {{{"id"}, {1.0}},
                                                     {{"id", "group", "name", "price", "stock"},
                                                      {1.0, 1.0, "Плюс", 10.0, "+"},
                                                      {2.0, 1.0, "Четыре", 10.0, 4.0},
                                                      {3.0, 1.0, "Текстом", 10.0, "8"},
                                                      {4.0, 1.0, "Ноль", 10.0, 0.0},
                                                      {5.0, 1.0, "Минус", 10.0, "-"},
                                                      {6.0, 1.0, "Пусто", 10.0},
                                                      {7.0, 1.0, "Нет", 10.0, "нет"},
                                                      {8.0, 1.0, "Меньше нуля", 10.0, -3.0}}});
    addSupplier(1, "Склад", path, "1000:1.5;");
    f.sql(
        "INSERT INTO supplier_excel_settings (supplier_id, page_category, pc_row_first, "
        "page_product, pp_row_first, pp_col_supplier_product_id, pp_col_supplier_category_id, "
        "pp_col_product_name, pp_col_product_price, pp_col_product_qnt, pp_parameter_col_first, "
        "pp_parameter_col_last) VALUES (1, 1, 2, 2, 2, 1, 2, 3, 4, 5, 1, 0)");
    run();
    // A quantity above 0, whether a number or numeric text, counts as in stock, and "+" reads as
    // 1; 0, "-", an empty cell, "нет" and -3 give quantity 0 and stock_status 0.
    EXPECT_EQ(rows("SELECT name, qnt, stock_status FROM product ORDER BY supplier_prod_id"),
              (std::vector<std::string>{"Плюс|1|1", "Четыре|4|1", "Текстом|8|1", "Ноль|0|0",
                                        "Минус|0|0", "Пусто|0|0", "Нет|0|0", "Меньше нуля|0|0"}));
}

TEST_F(ExcelImportTest, DebugAddsTheDetailLinesOfEachSheetAndRow) {
    const std::string path =
        workbook("debug.xlsx",
                 {{{"n", "p", "name"}, {7.0, 0.0, "Группа"}},
                  {{"id", "group", "name", "price"}, {1.0, 7.0, "<![CDATA[ Товар ]]>", 10.0}}});
    addSupplier(1, "Отладка", path, "1000:1.5;");
    f.sql(
        "INSERT INTO supplier_excel_settings (supplier_id, page_category, pc_row_first, "
        "pc_col_category_id, pc_col_parent_category_id, pc_col_category_name, page_product, "
        "pp_row_first, pp_col_supplier_product_id, pp_col_supplier_category_id, "
        "pp_col_product_name, pp_col_product_price, pp_parameter_col_first, "
        "pp_parameter_col_last) VALUES (1, 1, 2, 1, 2, 3, 2, 2, 1, 2, 3, 4, 1, 0)");
    f.settings.setDebug(true);
    ImportExcelFeeds(*f.ctx);

    std::vector<std::string> lines;
    for (const auto& line : f.logTexts())
        if (!line.starts_with(" SQL: ")) lines.push_back(line);
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  " Обрабатываем EXCEL файлы поставщиков", " Поставщик: Отладка", " " + path,
                  " Получение данных по группам из Excel", " Строк: 2 Колонок: 3",
                  " Найдено строк: 2", " Получение данных по товарам из Excel",
                  " Строк: 2 Колонок: 4", " Найдено строк: 2", " GroupMarginRule: 0",
                  " GroupMargin BAD", " ProductName: <![CDATA[ Товар ]]>", " ProductName: Товар",
                  " TmpStr: 10", " ProductMarginRule: 1000:1.5;", " CurSum: 1000.00",
                  " CurMargin: 1.50", " ProductMargin: 1.50", " ProductPrice: 15.00"}));
    const auto statements = linesStartingWith(" SQL: ");
    ASSERT_FALSE(statements.empty());
    EXPECT_EQ(statements.front(),
              "SELECT id, name, link, margin FROM supplier WHERE en=1 AND type='excel'");
    const std::vector<std::string> expected{
        "INSERT INTO product (supplier_id, supplier_category_id, supplier_prod_id, "
        "supplier_group_id, name, vendor, vendor_code, description, currency, price, oldprice, "
        "vendor_price, qnt, en, stock_status) VALUES (1, 7, 1, 0, 'Товар', '', '', '', '', "
        "15.000, 0, 0, 0, 1, 0)"};
    // std::search for a one-element sequence finds that insert anywhere among the logged
    // statements.
    EXPECT_NE(std::search(statements.begin(), statements.end(), expected.begin(), expected.end()),
              statements.end());
}

// What the import reads of a cell: the integer and text conversions of the
// reader, guarded, and the key read that tells an empty cell from a 0.
TEST(CellReadsTest, ConversionsThatTheImportUses) {
    SheetValues::Builder builder;
    const struct {
        std::function<void(SheetValues::Builder&, std::uint32_t)> put;
        std::optional<std::int64_t> asInt;
        std::optional<std::int64_t> asKey;
        std::optional<std::string> asText;
    } cases[] = {
        {[](auto& b, auto c) { b.addNumber(1, c, 24); }, 24, 24, "24"},
        {[](auto& b, auto c) { b.addNumber(1, c, 1299.5); }, 1300, 1300, "1299.5"},
        {[](auto& b, auto c) { b.addNumber(1, c, 2.5); }, 2, 2, "2.5"},
        {[](auto& b, auto c) { b.addNumber(1, c, -3.5); }, -4, -4, "-3.5"},
        {[](auto& b, auto c) { b.addText(1, c, "99999999999999999999"); }, std::nullopt,
         std::nullopt, "99999999999999999999"},
        {[](auto& b, auto c) { b.addText(1, c, "11"); }, 11, 11, "11"},
        {[](auto& b, auto c) { b.addText(1, c, " 3,5 "); }, 4, 4, " 3,5 "},
        {[](auto& b, auto c) { b.addText(1, c, "4 299,00"); }, std::nullopt, std::nullopt,
         "4 299,00"},
        {[](auto& b, auto c) { b.addText(1, c, "+"); }, std::nullopt, std::nullopt, "+"},
        {[](auto& b, auto c) { b.addText(1, c, "   "); }, std::nullopt, std::nullopt, "   "},
        {[](auto& b, auto c) { b.addBool(1, c, true); }, std::nullopt, std::nullopt, "TRUE"},
        {[](auto& b, auto c) { b.addError(1, c, "#N/A"); }, std::nullopt, std::nullopt, "#N/A"},
        {[](auto&, auto) {}, 0, std::nullopt, ""},
    };
    std::uint32_t column = 1;
    for (const auto& c : cases) c.put(builder, column++);
    // This cell on row 2 extends the array past the last case column, so the empty last case lies
    // inside it.
    builder.addNumber(2, column, 0);  // the array ends one column after the cases
    const SheetValues sheet = builder.finish();

    column = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(column);
        EXPECT_EQ(ReadCellInt(sheet, 1, column), c.asInt);
        EXPECT_EQ(ReadCellKey(sheet, 1, column), c.asKey);
        EXPECT_EQ(ReadCellText(sheet, 1, column), c.asText);
        ++column;
    }
    // Outside the array nothing reads, however far.
    for (const auto& [row, col] : {std::pair<std::int64_t, std::int64_t>{0, 1},
                                   {1, 0},
                                   {3, 1},
                                   {1, column + 1},
                                   {-2147483649LL, 1},
                                   {1, 4294967296LL}}) {
        EXPECT_EQ(ReadCellInt(sheet, row, col), std::nullopt);
        EXPECT_EQ(ReadCellKey(sheet, row, col), std::nullopt);
        EXPECT_EQ(ReadCellText(sheet, row, col), std::nullopt);
    }
}

#ifdef TARNWELL_SAMPLE_WORKBOOKS
// A real export in the header layout the detection knows: its columns found
// from the header rows, every product with an id is imported.
TEST_F(ExcelImportTest, RealExportImportsEveryIdentifiedProduct) {
    const std::string path =
        std::string(TARNWELL_SAMPLE_WORKBOOKS) + "/workbook-01-groups-and-products-sheets.xlsx";
    if (!fs::exists(path)) GTEST_SKIP() << "no sample workbook " << path;
    ExcelSettings settings;
    settings.pageCategory = 2;
    settings.pcRowFirst = 2;
    settings.pageProduct = 1;
    settings.ppRowFirst = 2;
    settings.ppParameterStep = 3;
    settings.ppParameterName = 0;
    settings.ppParameterValue = 2;
    // The layout settings are set by hand and the column numbers come from detection; all are then
    // written into the settings row.
    settings = DetectColumns(path, {2, 2, 1, 2}, settings, f.ctx->trace).settings;

    addSupplier(1, "Выгрузка", path);
    // A row with only supplier_id, which the UPDATE below fills in.
    f.sql("INSERT INTO supplier_excel_settings (supplier_id) VALUES (1)");
    f.sql(
        "UPDATE supplier_excel_settings SET page_category=2, pc_row_first=2, "
        "pc_col_category_id=" +
        std::to_string(settings.pcColCategoryId) +
        ", pc_col_parent_category_id=" + std::to_string(settings.pcColParentCategoryId) +
        ", pc_col_category_name=" + std::to_string(settings.pcColCategoryName) +
        ", page_product=1, pp_row_first=2, pp_col_supplier_product_id=" +
        std::to_string(settings.ppColSupplierProductId) +
        ", pp_col_supplier_category_id=" + std::to_string(settings.ppColSupplierCategoryId) +
        ", pp_col_product_vendor_code=" + std::to_string(settings.ppColProductVendorCode) +
        ", pp_col_product_name=" + std::to_string(settings.ppColProductName) +
        ", pp_col_product_description=" + std::to_string(settings.ppColProductDescription) +
        ", pp_col_product_price=" + std::to_string(settings.ppColProductPrice) +
        ", pp_col_product_currency=" + std::to_string(settings.ppColProductCurrency) +
        ", pp_col_product_vendor=" + std::to_string(settings.ppColProductVendor) +
        ", pp_col_product_qnt=" + std::to_string(settings.ppColProductQnt) +
        ", pp_col_product_group=" + std::to_string(settings.ppColProductGroup) +
        ", pp_col_product_image=" + std::to_string(settings.ppColProductImage) +
        ", pp_parameter_col_first=" + std::to_string(settings.ppParameterColFirst) +
        ", pp_parameter_col_last=" + std::to_string(settings.ppParameterColLast) +
        ", pp_parameter_step=3, pp_parameter_name=0, pp_parameter_value=2");
    run();

    EXPECT_EQ(linesStartingWith(" Ошибка. Поставщик: "), std::vector<std::string>{});
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM product"), "2821");
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM category"), "28");
    // Rows without a price are stored at 0.
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM product WHERE price <= 0"), "44");
    // Every product's category number must match a stored category.
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM product p WHERE NOT EXISTS (SELECT 1 FROM category c "
                       "WHERE c.supplier_cat_id = p.supplier_category_id)"),
              "0");
}
#endif

}  // namespace
}  // namespace tarnwell::excel
