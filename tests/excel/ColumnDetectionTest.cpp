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

const std::string kFixture = std::string(TARNWELL_TEST_DATA) + "/workbooks/column-detection.xlsx";

// Starting values that no header of the fixture yields.
db::ExcelSettings startValues() {
    db::ExcelSettings c;
    int value = 101;
    for (int db::ExcelSettings::*field :
         {&db::ExcelSettings::pcColCategoryId, &db::ExcelSettings::pcColParentCategoryId,
          &db::ExcelSettings::pcColCategoryName, &db::ExcelSettings::ppColSupplierProductId,
          &db::ExcelSettings::ppColSupplierCategoryId, &db::ExcelSettings::ppColProductVendorCode,
          &db::ExcelSettings::ppColProductName, &db::ExcelSettings::ppColProductDescription,
          &db::ExcelSettings::ppColProductPrice, &db::ExcelSettings::ppColProductCurrency,
          &db::ExcelSettings::ppColProductVendor, &db::ExcelSettings::ppColProductQnt,
          &db::ExcelSettings::ppColProductGroup, &db::ExcelSettings::ppColProductImage,
          &db::ExcelSettings::ppParameterColFirst, &db::ExcelSettings::ppParameterColLast})
        c.*field = value++;
    return c;
}

class ColumnDetectionTest : public ::testing::Test {
protected:
    db::ExcelSettings detect(const std::string& path, const HeaderRows& rows) {
        return DetectColumns(path, rows, startValues(), trace);
    }
    std::vector<std::string> logTexts() const {
        std::vector<std::string> texts;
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
             // " Цена" and "цена" match nothing: the price keeps its value.
             c.ppColProductVendorCode = 1;
             c.ppColProductName = 2;
             c.ppColProductCurrency = 5;
             c.ppColProductDescription = 6;
             c.ppColSupplierProductId = 7;
             c.ppColSupplierCategoryId = 8;
             c.ppColProductVendor = 9;
             c.ppColProductQnt = 10;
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
             c.ppParameterColFirst = 0;  // the last keeps its value
         }},
        {"products first row 1: the header row 0 reads nothing",
         {1, 4, 2, 1},
         [](db::ExcelSettings& c) {
             c.pcColParentCategoryId = 1;
             c.pcColCategoryId = 2;
             c.pcColCategoryName = 5;
             c.ppParameterColFirst = 0;
         }},
        {"one sheet for both: its group column sets both settings",
         {2, 2, 2, 2},
         [](db::ExcelSettings& c) {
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
        {"groups header row above the sheet",
         {1, 0, 3, 2},
         [](db::ExcelSettings& c) {
             c.ppColSupplierProductId = 1;
             c.ppColProductPrice = 2;
             c.ppParameterColFirst = 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::ExcelSettings expected = start;
        c.expect(expected);
        EXPECT_EQ(detect(kFixture, c.rows), expected);
    }
}

TEST_F(ColumnDetectionTest, LogsThePathAndWithDebugEveryHeaderText) {
    detect(kFixture, {3, 2, 3, 2});
    EXPECT_EQ(logTexts(), std::vector<std::string>{" " + kFixture});

    log.clear();
    settings.setDebug(true);
    detect(kFixture, {3, 2, 3, 1});
    EXPECT_EQ(logTexts(), (std::vector<std::string>{
                              " " + kFixture, " TmpStr: Уникальный_идентификатор", " TmpStr: Цена",
                              " TmpStr: НАЛИЧИЕ", " TmpStr: ", " TmpStr: ", " TmpStr: "}));
}

TEST_F(ColumnDetectionTest, NoFileLeavesTheValuesAsTheyAre) {
    EXPECT_EQ(detect("/nonexistent/price.xlsx", {1, 2, 2, 2}), startValues());
    EXPECT_TRUE(log.logLines().empty());
}

TEST_F(ColumnDetectionTest, UnreadableWorkbookOrMissingSheetThrowsWithTheReason) {
    test::TempDir dir;
    const std::string text = dir.folder() + "price.xlsx";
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
    const db::ExcelSettings found = DetectColumns(kFixture, {1, 4, 2, 2}, start, trace);
    EXPECT_EQ(found.pageCategory, 7);
    EXPECT_EQ(found.ppParameterStep, 9);
    EXPECT_NE(found.ppColProductName, start.ppColProductName);
}

#ifdef TARNWELL_SAMPLE_WORKBOOKS
TEST_F(ColumnDetectionTest, RealExportHeadersAreFound) {
    const std::string path =
        std::string(TARNWELL_SAMPLE_WORKBOOKS) + "/workbook-01-groups-and-products-sheets.xlsx";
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
    EXPECT_EQ(DetectColumns(path, {2, 2, 1, 2}, db::ExcelSettings{}, trace), expected);
}
#endif

}  // namespace
}  // namespace tarnwell::excel
