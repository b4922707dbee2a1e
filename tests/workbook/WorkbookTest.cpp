#include "workbook/Workbook.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/TextRoutines.h"
#include "support/TempDir.h"
#include "workbook/BiffScan.h"
#include "workbook/Cell.h"
#include "workbook/SheetValues.h"
#include "workbook/ZipWriter.h"

namespace tarnwell::workbook {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::ZipWriter;
using Type = Cell::Type;

const fs::path kFixtures = fs::path(TARNWELL_TEST_DATA) / "workbooks";

std::string fixture(const std::string& name) {
    return (kFixtures / name).string();
}

// Opens the workbook and reads every sheet, as the import would.
void readEverything(const std::string& path) {
    auto workbook = Workbook::open(path);
    for (int n = 1; n <= workbook->sheetCount(); ++n) workbook->readSheet(n);
}

// The message of the WorkbookError that reading the workbook raises.
std::string failureOf(const std::string& path, const WorkbookLimits& limits = {}) {
    try {
        auto workbook = Workbook::open(path, limits);
        for (int n = 1; n <= workbook->sheetCount(); ++n) workbook->readSheet(n);
    } catch (const WorkbookError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no WorkbookError for " << path;
    return {};
}

// --- Cell reads ---------------------------------------------------------------

TEST(CellTest, AsInt) {
    struct Case {
        Cell cell;
        std::int64_t expected;
    };
    const std::vector<Case> cases = {
        {Cell::makeNumber(2.5), 2},
        {Cell::makeNumber(3.5), 4},
        {Cell::makeNumber(-2.5), -2},
        {Cell::makeNumber(1299.5), 1300},
        {Cell::makeNumber(0.49), 0},
        {Cell::makeNumber(-0.6), -1},
        {Cell::makeNumber(4600000000123.0), 4600000000123},
        {Cell::makeText("12,5"), 12},
        {Cell::makeText(" 13.5 "), 14},
        {Cell::makeText("\t-7\r\n"), -7},
        {Cell::makeText("+8"), 8},
        {Cell::makeText("1e3"), 1000},
        {Cell::makeText(",5"), 0},
        {Cell::makeText("1,5"), 2},
        {Cell::makeText("00042"), 42},
        {Cell{}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CellAsInt(c.cell), c.expected) << CellAsText(c.cell);
    }
}

TEST(CellTest, AsIntFails) {
    const std::vector<Cell> cases = {
        Cell::makeText("abc"),    Cell::makeText("1 234"), Cell::makeText("1,234.5"),
        Cell::makeText("12abc"),  Cell::makeText("1e"),    Cell::makeText("."),
        Cell::makeText("-"),      Cell::makeText("0x10"),  Cell::makeText("1e400"),
        Cell::makeBool(true),     Cell::makeError("#N/A"), Cell::makeNumber(1e19),
        Cell::makeNumber(-1e300),
    };
    for (const auto& cell : cases) {
        EXPECT_THROW(CellAsInt(cell), base::ConversionError) << CellAsText(cell);
    }
    try {
        CellAsInt(Cell::makeText("по запиту"));
        FAIL();
    } catch (const base::ConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("по запиту"), std::string::npos) << e.what();
    }
}

TEST(CellTest, AsText) {
    struct Case {
        Cell cell;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {Cell::makeNumber(1299.5), "1299.5"},
        {Cell::makeNumber(24), "24"},
        {Cell::makeNumber(0.1 + 0.2), "0.3"},
        {Cell::makeNumber(-0.0), "0"},
        {Cell::makeNumber(-42), "-42"},
        {Cell::makeNumber(1.0 / 3), "0.333333333333333"},
        {Cell::makeNumber(2.0 / 3), "0.666666666666667"},
        {Cell::makeNumber(12345.678), "12345.678"},
        {Cell::makeNumber(100), "100"},
        {Cell::makeNumber(1e14), "100000000000000"},
        {Cell::makeNumber(999999999999999), "999999999999999"},
        {Cell::makeNumber(1e15), "1E15"},
        {Cell::makeNumber(123456789012345678.0), "1.23456789012346E17"},
        {Cell::makeNumber(0.00001), "0.00001"},
        {Cell::makeNumber(0.000012345), "0.000012345"},
        {Cell::makeNumber(0.000001), "1E-6"},
        {Cell::makeNumber(-1.5e-7), "-1.5E-7"},
        {Cell::makeText("Цена «опт» "), "Цена «опт» "},
        {Cell::makeBool(true), "TRUE"},
        {Cell::makeBool(false), "FALSE"},
        {Cell::makeError("#DIV/0!"), "#DIV/0!"},
        {Cell{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CellAsText(c.cell), c.expected);
}

// --- The value array ---------------------------------------------------------

TEST(SheetValuesTest, UsedRangeAndIndexing) {
    SheetValues::Builder builder;
    builder.addNumber(10, 5, 5);
    builder.addText(3, 3, "Номер");  // rows out of order
    builder.addNumber(4, 3, 1);
    builder.addText(3, 4, "старое");
    builder.addText(3, 4, "Имя");  // a later value of the same cell wins
    builder.addText(4, 4, "");     // an empty text is no value
    builder.addText(12, 9, "");
    const SheetValues values = builder.finish();

    EXPECT_EQ(values.firstRow(), 3);
    EXPECT_EQ(values.firstColumn(), 3);
    EXPECT_EQ(values.lastRow(), 10);
    EXPECT_EQ(values.lastColumn(), 5);
    EXPECT_EQ(values.rowCount(), 8);
    EXPECT_EQ(values.columnCount(), 3);
    EXPECT_EQ(values.valueCount(), 4u);
    EXPECT_EQ(CellAsText(values.at(1, 1)), "Номер");
    EXPECT_EQ(CellAsText(values.at(1, 2)), "Имя");
    EXPECT_EQ(CellAsInt(values.at(2, 1)), 1);
    EXPECT_EQ(values.at(2, 2).type, Type::Empty);
    EXPECT_EQ(CellAsInt(values.at(8, 3)), 5);
    for (const auto& [r, c] : std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {9, 1}, {1, 4}}) {
        EXPECT_THROW(values.at(r, c), std::out_of_range) << r << "," << c;
    }
}

TEST(SheetValuesTest, EmptySheetNamesA1) {
    const SheetValues values = SheetValues::Builder().finish();
    EXPECT_EQ(values.lastRow(), 1);
    EXPECT_EQ(values.lastColumn(), 1);
    EXPECT_EQ(values.rowCount(), 0);
    EXPECT_THROW(values.at(1, 1), std::out_of_range);
}

// --- Both formats --------------------------------------------------------------

struct Expected {
    int row;
    int column;
    Type type;
    std::string text;
};

void expectCells(const SheetValues& values, const std::vector<Expected>& cells) {
    for (const auto& e : cells) {
        const Cell cell = values.at(e.row, e.column);
        EXPECT_EQ(cell.type, e.type) << e.row << "," << e.column << " " << CellAsText(cell);
        EXPECT_EQ(CellAsText(cell), e.text) << e.row << "," << e.column;
    }
}

TEST(XlsxTest, HandWrittenParts) {
    auto workbook = Workbook::open(fixture("handmade.xlsx"));
    // Workbook order, not part order; the chart sheet is not a worksheet.
    ASSERT_EQ(workbook->sheetCount(), 4);
    EXPECT_EQ(workbook->sheetName(1), "Цены");
    EXPECT_EQ(workbook->sheetName(2), "Смещённый");
    EXPECT_EQ(workbook->sheetName(3), "Пустой");

    // Absolute target; <dimension> says A1:Z9999, formatting reaches H6 and row 9999.
    const SheetValues prices = workbook->readSheet(1);
    EXPECT_EQ(prices.lastRow(), 7);
    EXPECT_EQ(prices.lastColumn(), 7);
    expectCells(prices, {
                            {1, 1, Type::Text, "Наименование"},
                            {1, 2, Type::Text, "Цена"},           // inline string
                            {1, 3, Type::Text, "Наличие"},        // inline rich text
                            {1, 4, Type::Text, "Флаг"},           // formula, text result
                            {2, 1, Type::Text, "Дрель ударная"},  // rich text, no phonetics
                            {2, 2, Type::Number, "1299.5"},
                            {2, 3, Type::Bool, "TRUE"},
                            {2, 4, Type::Error, "#N/A"},
                            {3, 1, Type::Text, "Без ссылки"},  // row and cells without "r"
                            {3, 2, Type::Number, "24"},
                            {3, 3, Type::Number, "2"},  // cached formula result
                            {3, 4, Type::Bool, "FALSE"},
                            {4, 1, Type::Empty, ""},
                            {5, 1, Type::Text, "A\rB"},  // _x000D_
                            {5, 3, Type::Empty, ""},     // the empty shared string
                            {5, 5, Type::Number, "0.3"},
                            {5, 6, Type::Text, "после E"},  // follows E5
                            {6, 7, Type::Text, "_x0041_ и 😀"},
                            {7, 2, Type::Number, "42865.5"},  // t="d"
                            {7, 3, Type::Empty, ""},          // formula never computed
                            {7, 4, Type::Empty, ""},          // empty inline string
                        });

    // Relative target, prefixed elements, values from C3 to E10.
    const SheetValues offset = workbook->readSheet(2);
    EXPECT_EQ(offset.firstRow(), 3);
    EXPECT_EQ(offset.firstColumn(), 3);
    EXPECT_EQ(offset.lastRow(), 10);
    EXPECT_EQ(offset.lastColumn(), 5);
    expectCells(
        offset,
        {{1, 1, Type::Text, "Номер"}, {2, 2, Type::Text, "Первый"}, {8, 3, Type::Number, "5"}});
    EXPECT_THROW(offset.at(10, 1), std::out_of_range);

    const SheetValues empty = workbook->readSheet(3);  // "./worksheets/../worksheets/empty.xml"
    EXPECT_EQ(empty.lastRow(), 1);
    EXPECT_EQ(empty.rowCount(), 0);

    try {
        workbook->readSheet(4);
        FAIL();
    } catch (const WorkbookError& e) {
        EXPECT_NE(std::string(e.what()).find("Без данных"), std::string::npos) << e.what();
    }
}

// The same price list written by openpyxl and by xlwt reads the same way.
TEST(WorkbookTest, PriceListInBothFormats) {
    for (const char* name : {"price_list.xlsx", "price_list.xls"}) {
        SCOPED_TRACE(name);
        auto workbook = Workbook::open(fixture(name));
        ASSERT_GE(workbook->sheetCount(), 2);
        EXPECT_EQ(workbook->sheetName(1), "Группы");
        EXPECT_EQ(workbook->sheetName(2), "Товары");

        const SheetValues groups = workbook->readSheet(1);
        EXPECT_EQ(groups.lastRow(), 4);
        EXPECT_EQ(groups.lastColumn(), 3);
        expectCells(groups, {{1, 1, Type::Text, "Номер_группы"},
                             {3, 1, Type::Number, "2"},
                             {3, 2, Type::Number, "1"},
                             {4, 3, Type::Text, "Пилы «Бобр»"},
                             {2, 2, Type::Number, "0"}});

        const SheetValues products = workbook->readSheet(2);
        EXPECT_EQ(products.lastRow(), 4);
        EXPECT_EQ(products.lastColumn(), 8);  // formatting and an uncomputed formula beyond
        expectCells(products,
                    {{2, 1, Type::Number, "1001"},
                     {2, 3, Type::Text, "Дрель ударная"},
                     {2, 4, Type::Number, "1299.5"},
                     {2, 5, Type::Text, "+"},
                     {2, 6, Type::Text, "https://example.com/a.jpg, https://example.com/b.jpg"},
                     {2, 8, Type::Number, "42865"},  // a date reads as its serial number
                     {3, 3, Type::Text, "Пила 'Мастер'"},
                     {3, 4, Type::Number, "24"},
                     {3, 6, Type::Empty, ""},
                     {4, 4, Type::Text, "3 499,90"}});
        EXPECT_EQ(CellAsInt(products.at(2, 1)), 1001);
        EXPECT_EQ(CellAsInt(products.at(3, 6)), 0);
    }
}

TEST(XlsTest, UsedRangeFromValues) {
    auto workbook = Workbook::open(fixture("price_list.xls"));
    ASSERT_EQ(workbook->sheetCount(), 3);
    const SheetValues offset = workbook->readSheet(3);
    EXPECT_EQ(offset.firstRow(), 3);
    EXPECT_EQ(offset.firstColumn(), 3);
    EXPECT_EQ(offset.lastRow(), 10);
    EXPECT_EQ(offset.lastColumn(), 5);
    expectCells(
        offset,
        {{1, 1, Type::Text, "Номер"}, {2, 1, Type::Number, "7"}, {8, 3, Type::Text, "Конец"}});
}

TEST(XlsTest, WorkbookInTheMiniStream) {
    auto workbook = Workbook::open(fixture("mini_stream.xls"));
    ASSERT_EQ(workbook->sheetCount(), 1);
    const SheetValues values = workbook->readSheet(1);
    expectCells(values, {{1, 1, Type::Text, "Номер"}, {2, 1, Type::Number, "42"}});
}

TEST(XlsTest, CompoundFileScan) {
    const auto priceList = ScanCompoundFile(test::readFile(kFixtures / "price_list.xls"));
    ASSERT_TRUE(priceList);
    EXPECT_TRUE(priceList->workbookStream);
    EXPECT_FALSE(priceList->encryptedPackage);
    EXPECT_EQ(priceList->gridCells, 4u * 3 + 31 * 21 + 10 * 5);  // formatting counts for FreeXL

    const auto mini = ScanCompoundFile(test::readFile(kFixtures / "mini_stream.xls"));
    ASSERT_TRUE(mini);
    EXPECT_EQ(mini->gridCells, 2u);

    const auto encrypted = ScanCompoundFile(test::readFile(kFixtures / "encrypted.xlsx"));
    ASSERT_TRUE(encrypted);
    EXPECT_TRUE(encrypted->encryptedPackage);
    EXPECT_FALSE(encrypted->workbookStream);

    const std::string bytes = test::readFile(kFixtures / "price_list.xls");
    for (const std::size_t size : {std::size_t{0}, std::size_t{600}, bytes.size() / 2}) {
        EXPECT_FALSE(ScanCompoundFile(bytes.substr(0, size))) << size;
    }
}

// --- Bad input --------------------------------------------------------------------

TEST(WorkbookTest, SheetNumbersOutsideTheWorkbook) {
    for (const char* name : {"price_list.xlsx", "price_list.xls"}) {
        auto workbook = Workbook::open(fixture(name));
        for (const int number : {0, -1, workbook->sheetCount() + 1, 1000000}) {
            try {
                workbook->readSheet(number);
                ADD_FAILURE() << name << " " << number;
            } catch (const WorkbookError& e) {
                EXPECT_NE(std::string(e.what()).find("нет листа номер " + std::to_string(number)),
                          std::string::npos)
                    << e.what();
            }
        }
    }
}

TEST(WorkbookTest, FilesThatAreNoWorkbooks) {
    TempDir dir;
    const auto write = [&](const std::string& name, const std::string& content) {
        test::writeFile(dir.path() / name, content);
        return (dir.path() / name).string();
    };
    const std::string xlsx = test::readFile(kFixtures / "handmade.xlsx");
    const std::string xls = test::readFile(kFixtures / "price_list.xls");
    std::string damaged = xlsx;
    for (std::size_t i = 200; i < damaged.size() / 2; i += 7) damaged[i] = '\x55';

    struct Case {
        std::string path;
        std::string expected;  // part of the message
    };
    const std::vector<Case> cases = {
        {(dir.path() / "missing.xlsx").string(), "Не удалось открыть книгу"},
        {write("empty.xlsx", ""), "не является книгой Excel"},
        {write("text.xlsx", "Номер;Цена\n1;2\n"), "не является книгой Excel"},
        {write("truncated.xlsx", xlsx.substr(0, xlsx.size() - 100)), "повреждена"},
        {write("damaged.xlsx", damaged), "повреждена"},
        {write("truncated.xls", xls.substr(0, 3000)), "не читается"},
        {write("header-only.xls", xls.substr(0, 8)), "не читается"},
        {fixture("encrypted.xlsx"), "защищена паролем"},
        {fixture("password.xls"), "защищена паролем"},
        // 8 sheets of 65536 x 256 in 10 KB: FreeXL would allocate 2 GiB.
        {fixture("wide.xls"), "объявляют 134217728 ячеек"},
    };
    for (const auto& c : cases) {
        const std::string message = failureOf(c.path);
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        EXPECT_NE(message.find(c.path), std::string::npos) << message;
    }
}

TEST(WorkbookTest, FormatFollowsTheBytesNotTheName) {
    TempDir dir;
    fs::copy_file(kFixtures / "price_list.xls", dir.path() / "list.xlsx");
    fs::copy_file(kFixtures / "price_list.xlsx", dir.path() / "list.xls");
    EXPECT_EQ(Workbook::open((dir.path() / "list.xlsx").string())->sheetCount(), 3);
    EXPECT_EQ(Workbook::open((dir.path() / "list.xls").string())->sheetCount(), 2);
}

const char* const kWorkbookXml =
    R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Лист1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const char* const kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)";
const char* const kSheetHead =
    R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";

// A one-sheet package whose sheet part comes from the producer.
void writeOneSheet(const std::string& path, ZipWriter::Producer sheet,
                   const std::string& sharedStrings = {}, int level = 1) {
    ZipWriter zip(path);
    zip.add("xl/workbook.xml", kWorkbookXml);
    zip.add("xl/_rels/workbook.xml.rels", kWorkbookRels);
    if (!sharedStrings.empty()) zip.add("xl/sharedStrings.xml", sharedStrings);
    zip.addStreamed("xl/worksheets/sheet1.xml", std::move(sheet), level);
    zip.close();
}

ZipWriter::Producer whole(std::string text) {
    return [text = std::move(text), done = false]() mutable {
        if (done) return std::string();
        done = true;
        return std::move(text);
    };
}

TEST(XlsxTest, HostileXml) {
    TempDir dir;
    const std::string path = (dir.path() / "hostile.xlsx").string();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">]><worksheet><sheetData><row r="1"><c t="inlineStr"><is><t>&b;</t></is></c></row></sheetData></worksheet>)",
         "DOCTYPE"},
        {std::string(kSheetHead) +
             R"(<row r="1"><c r="A1" t="s"><v>7</v></c></row></sheetData></worksheet>)",
         "общей строки"},
        {std::string(kSheetHead) +
             R"(<row r="1048577"><c><v>1</v></c></row></sheetData></worksheet>)",
         "за пределами листа"},
        {std::string(kSheetHead) + R"(<row r="1"><c r="A1"><v>1</v></c>)", "строка"},
    };
    for (const auto& [sheet, expected] : cases) {
        writeOneSheet(path, whole(sheet));
        const std::string message = failureOf(path);
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
}

// Bytes of sheet XML made on demand: rows of what rowText gives, up to count.
ZipWriter::Producer rows(std::uint32_t count, std::function<std::string(std::uint32_t)> rowText,
                         std::string head = kSheetHead) {
    return [=, next = std::uint32_t{1}, started = false, ended = false]() mutable {
        if (!started) {
            started = true;
            return head;
        }
        if (ended) return std::string();
        std::string chunk;
        for (; next <= count && chunk.size() < (1 << 20); ++next) chunk += rowText(next);
        if (next > count) {
            chunk += "</sheetData></worksheet>";
            ended = true;
        }
        return chunk;
    };
}

TEST(XlsxTest, MillionEmptyFormattedRowsStaySmallAndQuick) {
    TempDir dir;
    const std::string path = (dir.path() / "formatted.xlsx").string();
    writeOneSheet(
        path, rows(1048576, [](std::uint32_t r) {
            const std::string n = std::to_string(r);
            if (r <= 2) {
                return "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
                       "\" t=\"inlineStr\"><is><t>x</t></is></c></row>";
            }
            return "<row r=\"" + n + "\" spans=\"1:60\" s=\"1\" customFormat=\"1\"><c r=\"A" + n +
                   "\" s=\"1\"/><c r=\"BH" + n + "\" s=\"2\"/></row>";
        }));
    // The test's time-out guards against a hang; the speed is the benchmark's.
    auto workbook = Workbook::open(path);
    const SheetValues values = workbook->readSheet(1);
    EXPECT_EQ(values.lastRow(), 2);
    EXPECT_EQ(values.lastColumn(), 2);
    EXPECT_EQ(values.valueCount(), 4u);
}

TEST(XlsxTest, ZipBombs) {
    TempDir dir;
    const std::string path = (dir.path() / "bomb.xlsx").string();

    // Blanks compress about a thousandfold: stopped once the part outgrows the
    // ratio, long before the size limit.
    const std::string blanks(1 << 20, ' ');
    writeOneSheet(
        path,
        [&, left = 96]() mutable {
            if (left == 96) {
                --left;
                return std::string(kSheetHead);
            }
            return left-- > 0 ? blanks : std::string();
        },
        {}, 9);
    std::string message = failureOf(path);
    EXPECT_NE(message.find("сжата подозрительно сильно"), std::string::npos) << message;

    // Ordinary cells past the size limit (a small limit keeps the test fast).
    writeOneSheet(path, rows(200000, [](std::uint32_t r) {
                      const std::string n = std::to_string(r);
                      return "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c></row>";
                  }));
    WorkbookLimits limits;
    limits.maxSheetBytes = 1 << 20;
    message = failureOf(path, limits);
    EXPECT_NE(message.find("распаковывается больше чем в 1048576 байт"), std::string::npos)
        << message;
    EXPECT_EQ(Workbook::open(path)->readSheet(1).lastRow(), 200000);

    limits = {};
    limits.maxSharedStringsBytes = 100;
    writeOneSheet(path, whole(std::string(kSheetHead) + "</sheetData></worksheet>"),
                  "<sst>" + std::string(200, ' ') + "</sst>");
    message = failureOf(path, limits);
    EXPECT_NE(message.find("sharedStrings.xml"), std::string::npos) << message;
}

// --- Real price lists, when the folder beside the repository has them ----------------

TEST(SampleWorkbooksTest, ReadWhereFreeXlCan) {
    const fs::path folder(TARNWELL_SAMPLE_WORKBOOKS);
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no sample workbooks at " << folder;
    struct Sample {
        std::string file;
        int sheet;
        int lastRow;
        int lastColumn;
    };
    const std::vector<Sample> samples = {
        {"workbook-01-groups-and-products-sheets.xlsx", 1, 2822, 129},
        {"workbook-01-groups-and-products-sheets.xlsx", 2, 29, 5},
        {"workbook-02-1c-price-types-and-products.xls", 2, 45, 8},
        {"workbook-03-multisheet-multirow-header.xlsx", 5, 1, 1},
        {"workbook-04-inline-group-rows-5k.xlsx", 1, 5242, 3},
        {"workbook-05-1c-hierarchy-stock-merged.xls", 1, 2559, 8},
    };
    for (const auto& s : samples) {
        SCOPED_TRACE(s.file);
        auto workbook = Workbook::open((folder / s.file).string());
        const SheetValues values = workbook->readSheet(s.sheet);
        EXPECT_EQ(values.lastRow(), s.lastRow);
        EXPECT_EQ(values.lastColumn(), s.lastColumn);
    }
    auto prices = Workbook::open((folder / "workbook-04-inline-group-rows-5k.xlsx").string());
    EXPECT_EQ(CellAsText(prices->readSheet(1).at(1, 2)), "Номенклатура");
    // Whatever FreeXL makes of the last one, it ends in a workbook or a WorkbookError.
    const std::string last = (folder / "workbook-06-header-at-row5-group-rows.xls").string();
    try {
        readEverything(last);
    } catch (const WorkbookError& e) {
        EXPECT_NE(std::string(e.what()).find(last), std::string::npos);
    }
}

}  // namespace
}  // namespace tarnwell::workbook
