// Column positions found from the header rows of a workbook.

#include "excel/ColumnDetection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/RunLog.h"
#include "base/ShopSettings.h"
#include "base/Trace.h"
#include "db/ExcelSettings.h"
#include "support/TempDir.h"
#include "workbook/Workbook.h"

namespace tarnwell::excel {

using db::ExcelSettings;
using workbook::WorkbookError;
namespace {

namespace fs = std::filesystem;

// TARNWELL_TEST_DATA is a path macro supplied at compile time.
const std::string kFixture = std::string(TARNWELL_TEST_DATA) + "/workbooks/column-detection.xlsx";

// The settings that hold a column number and may be set by detection; page, row, step and
// parameter offset settings are left out, and the test at the end checks that those keep their
// values.
constexpr int db::ExcelSettings::*kColumns[] = {
    &db::ExcelSettings::pcColCategoryId,         &db::ExcelSettings::pcColParentCategoryId,
    &db::ExcelSettings::pcColCategoryName,       &db::ExcelSettings::ppColSupplierProductId,
    &db::ExcelSettings::ppColSupplierCategoryId, &db::ExcelSettings::ppColProductVendorCode,
    &db::ExcelSettings::ppColProductName,        &db::ExcelSettings::ppColProductDescription,
    &db::ExcelSettings::ppColProductPrice,       &db::ExcelSettings::ppColProductCurrency,
    &db::ExcelSettings::ppColProductVendor,      &db::ExcelSettings::ppColProductQnt,
    &db::ExcelSettings::ppColProductGroup,       &db::ExcelSettings::ppColProductImage,
    &db::ExcelSettings::ppParameterColFirst,     &db::ExcelSettings::ppParameterColLast};

// Starting values that no header of the fixture yields, as presets would stand.
db::ExcelSettings startValues() {
    // Values from 101 upward match no header of the fixture, so a column that detection leaves
    // untouched would show; detection must reset every not-found column to 0.
    db::ExcelSettings c;
    int value = 101;
    for (int db::ExcelSettings::*field : kColumns) c.*field = value++;
    return c;
}

class ColumnDetectionTest : public ::testing::Test {
protected:
    db::ExcelSettings detect(const std::string& path, const HeaderRows& rows) {
        return DetectColumns(path, rows, startValues(), trace).settings;
    }
    std::vector<std::string> logTexts() const {
        std::vector<std::string> texts;
        // Keeps only what follows the first 23 characters of each log line.
        for (const auto& line : log.logLines()) texts.push_back(line.substr(23));
        return texts;
    }

    base::RunLog log;
    base::ShopSettings settings;
    base::Trace trace{log, settings};
};

TEST_F(ColumnDetectionTest, HeaderTextsSetTheirColumns) {
    const db::ExcelSettings start = startValues();
    struct Case {
        const char* name;
        HeaderRows rows;
        // Sets the columns that should be found, on top of the all-zero expectation built in the
        // loop below.
        std::function<void(db::ExcelSettings&)> expect;  // applied to the starting values
    };
    const Case cases[] = {
        {"groups header in row 3, products with three parameter groups",
         {1, 4, 2, 2},
         [](db::ExcelSettings& c) {
             // "номер_группы" differs in a Cyrillic letter's case: no match.
             // The name header stands twice: the rightmost wins.
             c.pcColParentCategoryId = 1;
             c.pcColCategoryId = 2;
             c.pcColCategoryName = 5;
             // " Цена" and "цена" match nothing: the price column is 0.
             c.ppColProductVendorCode = 1;
             c.ppColProductName = 2;
             c.ppColProductCurrency = 5;
             c.ppColProductDescription = 6;
             c.ppColSupplierProductId = 7;
             c.ppColSupplierCategoryId = 8;
             c.ppColProductVendor = 9;
             c.ppColProductQnt = 10;
             // Latin letters match case-insensitively, so "ID_группы_разновидностей" is found in a
             // lowercase "id_" header.
             c.ppColProductGroup = 11;  // "id_группы_..." : Latin letters fold
             c.ppColProductImage = 13;  // rightmost of two
             c.ppParameterColFirst = 14;
             c.ppParameterColLast = 20;
         }},
        {"products sheet without parameters",
         {1, 4, 3, 2},
         [](db::ExcelSettings& c) {
             c.pcColParentCategoryId = 1;
             c.pcColCategoryId = 2;
             c.pcColCategoryName = 5;
             c.ppColSupplierProductId = 1;
             c.ppColProductPrice = 2;
             // "НАЛИЧИЕ": Cyrillic letters keep their case, so no match.
         }},
        {"one sheet for both: its group column sets both settings",
         {2, 2, 2, 2},
         [](db::ExcelSettings& c) {
             // With both sets of settings on sheet 2, row 1, the one group header fills
             // pcColCategoryId and ppColSupplierCategoryId with the same column, 8.
             c.pcColCategoryId = 8;
             c.ppColProductVendorCode = 1;
             c.ppColProductName = 2;
             c.ppColProductCurrency = 5;
             c.ppColProductDescription = 6;
             c.ppColSupplierProductId = 7;
             c.ppColSupplierCategoryId = 8;
             c.ppColProductVendor = 9;
             c.ppColProductQnt = 10;
             c.ppColProductGroup = 11;
             c.ppColProductImage = 13;
             c.ppParameterColFirst = 14;
             c.ppParameterColLast = 20;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every column not found reads 0, whatever it held before.
        db::ExcelSettings expected = start;
        // Every member of kColumns starts at 0 in the expectation, and the case then sets the
        // columns it expects to be found.
        for (int db::ExcelSettings::*field : kColumns) expected.*field = 0;
        c.expect(expected);
        EXPECT_EQ(detect(kFixture, c.rows), expected);
    }
}

TEST_F(ColumnDetectionTest, LogsThePathAndWithDebugEveryHeaderText) {
    // Both layouts point at sheet 3, header row 1; without debug, only the workbook path is
    // logged.
    detect(kFixture, {3, 2, 3, 2});
    EXPECT_EQ(logTexts(), std::vector<std::string>{" " + kFixture});

    log.clear();
    settings.setDebug(true);
    detect(kFixture, {3, 2, 3, 2});
    // With debug, each header text is logged as TmpStr, and the three texts appear twice because
    // the groups and products settings each scan sheet 3.
    EXPECT_EQ(logTexts(), (std::vector<std::string>{
                              " " + kFixture, " TmpStr: Уникальный_идентификатор", " TmpStr: Цена",
                              " TmpStr: НАЛИЧИЕ", " TmpStr: Уникальный_идентификатор",
                              " TmpStr: Цена", " TmpStr: НАЛИЧИЕ"}));
}

TEST_F(ColumnDetectionTest, NoFileOrNoHeaderRowIsAnErrorForTheUser) {
    const struct {
        std::string path;
        HeaderRows rows;
        std::string message;
    } cases[] = {
        {"/nonexistent/price.xlsx", {1, 2, 2, 2}, "Файл не найден: /nonexistent/price.xlsx"},
        // First data row 1: no row above it can hold headers.
        {kFixture, {1, 4, 2, 1}, "Лист 2: первая строка данных 1, над ней нет строки заголовков."},
        {kFixture, {1, 0, 3, 2}, "Лист 1: первая строка данных 0, над ней нет строки заголовков."},
        // A header row below the data holds nothing.
        {kFixture, {1, 4, 2, 40}, "Лист 2: в строке 39 нет заголовков."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            detect(c.path, c.rows);
            ADD_FAILURE() << "no error";
        } catch (const ColumnDetectionError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST_F(ColumnDetectionTest, SummaryListsTheColumnsFoundAndThoseNot) {
    const DetectedColumns detected = DetectColumns(kFixture, {1, 4, 3, 2}, startValues(), trace);
    // Found columns are listed as sheet, header text and column number; the rest are listed as not
    // found and read as column 0. On sheet 3 only the id and price headers are on the products
    // side.
    EXPECT_EQ(ColumnSummary(detected),
              "Найдены колонки:\n"
              "  группы: Номер_группы: 2\n"
              "  группы: Номер_родителя: 1\n"
              "  группы: Название_группы: 5\n"
              "  товары: Уникальный_идентификатор: 1\n"
              "  товары: Цена: 2\n"
              "\n"
              "Не найдены (колонка 0, не читается):\n"
              "  товары: Номер_группы\n"
              "  товары: Код_товара\n"
              "  товары: Название_позиции\n"
              "  товары: Описание\n"
              "  товары: Валюта\n"
              "  товары: Производитель\n"
              "  товары: Наличие\n"
              "  товары: ID_группы_разновидностей\n"
              "  товары: Ссылка_изображения\n"
              "  товары: Название_Характеристики");
}

TEST_F(ColumnDetectionTest, UnreadableWorkbookOrMissingSheetThrowsWithTheReason) {
    test::TempDir dir;
    const std::string text = dir.folder() + "price.xlsx";
    // A text file under an .xlsx name, so opening the workbook must fail and name the file.
    test::writeFile(text, "Прайс в тексте, не книга");
    const struct {
        std::string path;
        HeaderRows rows;
        std::string mentions;
    } cases[] = {
        {text, {1, 2, 2, 2}, text},
        {kFixture, {4, 2, 2, 2}, "4"},
        {kFixture, {1, 2, 0, 2}, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            detect(c.path, c.rows);
            ADD_FAILURE() << "no error";
        } catch (const WorkbookError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

TEST_F(ColumnDetectionTest, SettingsThatAreNotColumnsKeepTheirValues) {
    db::ExcelSettings start = startValues();
    start.pageCategory = 7;
    start.ppParameterStep = 9;
    const db::ExcelSettings found = DetectColumns(kFixture, {1, 4, 2, 2}, start, trace).settings;
    EXPECT_EQ(found.pageCategory, 7);
    EXPECT_EQ(found.ppParameterStep, 9);
    // ppColProductName changing shows that detection ran while the two non-column settings stayed
    // put.
    EXPECT_NE(found.ppColProductName, start.ppColProductName);
}

#ifdef TARNWELL_SAMPLE_WORKBOOKS
TEST_F(ColumnDetectionTest, RealExportHeadersAreFound) {
    const std::string path =
        std::string(TARNWELL_SAMPLE_WORKBOOKS) + "/workbook-01-groups-and-products-sheets.xlsx";
    // Skips at run time when the optional sample workbook is not on disk.
    if (!fs::exists(path)) GTEST_SKIP() << "no sample workbook " << path;
    db::ExcelSettings expected;
    expected.pcColCategoryId = 1;
    expected.pcColCategoryName = 2;
    expected.pcColParentCategoryId = 4;
    expected.ppColProductVendorCode = 1;
    expected.ppColProductName = 2;
    expected.ppColProductDescription = 4;
    expected.ppColProductPrice = 6;
    expected.ppColProductCurrency = 7;
    expected.ppColProductImage = 12;
    expected.ppColProductQnt = 13;
    expected.ppColSupplierCategoryId = 15;
    expected.ppColSupplierProductId = 21;
    expected.ppColProductVendor = 25;
    expected.ppColProductGroup = 29;
    expected.ppParameterColFirst = 31;
    expected.ppParameterColLast = 127;
    // Starting from a default ExcelSettings, with an expectation built the same way, makes the
    // equality cover the fields that detection must leave alone too. {2, 2, 1, 2} reads groups on
    // sheet 2 and products on sheet 1, with headers in row 1.
    EXPECT_EQ(DetectColumns(path, {2, 2, 1, 2}, db::ExcelSettings{}, trace).settings, expected);
}
#endif

}  // namespace
}  // namespace tarnwell::excel
