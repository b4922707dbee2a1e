/*
 * Exercises the workbook reader with GoogleTest: Cell conversion to integers and text, the used
 * range and 1-based indexing of SheetValues, and the reading of .xlsx and .xls files, whose
 * fixtures must give the same cells in either format. Error cases go through failureOf, which
 * opens a file, reads every sheet and returns the WorkbookError message. Each check then looks for
 * a fragment of the expected text, and the two file-sweep tests also look for the path. Hostile
 * .xls input is assembled from BIFF records by biffStream and wrapped into a compound file by
 * CompoundBytes, whose header and sector links the cases then damage. Hostile and large .xlsx
 * input comes from writeOneSheet, which streams the sheet part from a producer lambda such as
 * whole or rows, so the test hands large sheets over in chunks.
 */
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
#include "workbook/Cell.h"
#include "workbook/CompoundBytes.h"
#include "workbook/SheetValues.h"
#include "workbook/ZipWriter.h"

namespace tarnwell::workbook {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::ZipWriter;
using Type = Cell::Type;

// Every fixture read here, directly or through fixture(), lives in the workbooks folder under
// TARNWELL_TEST_DATA.
const fs::path kFixtures = fs::path(TARNWELL_TEST_DATA) / "workbooks";

// Returns a string because Workbook::open and the message checks work with std::string paths.
std::string fixture(const std::string& name) {
    return (kFixtures / name).string();
}

// The message of the WorkbookError that reading the workbook raises.
std::string failureOf(const std::string& path, const WorkbookLimits& limits = {}) {
    // Opening alone is not enough, because some faults, such as a bad shared-string index or the
    // value limit, can only show once a sheet is read. For that reason every sheet from 1 to
    // sheetCount() is read inside the try.
    try {
        auto workbook = Workbook::open(path, limits);
        for (int n = 1; n <= workbook->sheetCount(); ++n) workbook->readSheet(n);
    } catch (const WorkbookError& e) {
        return e.what();
    }
    // When nothing throws, the test is marked failed and an empty message is returned, so the
    // caller's find(expected) fails as well.
    ADD_FAILURE() << "no WorkbookError for " << path;
    return {};
}

// --- Cell reads ---------------------------------------------------------------

TEST(CellTest, AsInt) {
    struct Case {
        Cell cell;
        std::int64_t expected;
    };
    // The half cases show that ties round to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5
    // gives -2 and 1299.5 gives 1300. Text is trimmed of spaces, tabs and line ends. It takes a
    // comma as the decimal point ("12,5" is 12.5, which rounds to 12), and it accepts a leading
    // plus, an exponent and leading zeros. An empty cell counts as 0.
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
        // The cell's text is streamed so that a failing case names its input.
        EXPECT_EQ(CellAsInt(c.cell), c.expected) << CellAsText(c.cell);
    }
}

TEST(CellTest, AsIntFails) {
    // Rejected here: anything that is not a number once trimmed, thousands separators in either
    // style, hexadecimal, an exponent with no digits, values beyond double range ("1e400"),
    // numbers beyond int64 (1e19 exceeds about 9.22e18), and bool and error cells even though they
    // have a text form.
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
    // The message must quote the offending text; a Cyrillic value checks that its UTF-8 bytes come
    // through intact.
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
    // Numbers print with at most 15 significant digits, so 0.1 + 0.2 prints as 0.3 and 1/3 as
    // fifteen threes; -0 prints as 0. 999999999999999 stays plain while 1e15 becomes 1E15, and
    // 0.000012345 stays plain while 0.000001 becomes 1E-6. The exponent has no plus sign or
    // leading zeros, and the mantissa is rounded to 15 digits, as in 1.23456789012346E17. Text
    // comes back unchanged, trailing space included.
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
    // The arguments are row, column and value, in 1-based sheet coordinates.
    SheetValues::Builder builder;
    builder.addNumber(10, 5, 5);
    builder.addText(3, 3, "Номер");  // rows out of order
    builder.addNumber(4, 3, 1);
    builder.addText(3, 4, "старое");
    builder.addText(3, 4, "Имя");  // a later value of the same cell wins
    builder.addText(4, 4, "");     // an empty text is no value
    // An empty text far outside the other cells widens nothing: the range below still ends at row
    // 10, column 5.
    builder.addText(12, 9, "");
    const SheetValues values = builder.finish();

    // The range bounds the cells that hold values: rows 3 to 10 and columns 3 to 5, so rowCount is
    // 10 - 3 + 1 = 8 and columnCount is 5 - 3 + 1 = 3. The four values are E10, C3, C4 and D3; the
    // two empty texts are not counted.
    EXPECT_EQ(values.firstRow(), 3);
    EXPECT_EQ(values.firstColumn(), 3);
    EXPECT_EQ(values.lastRow(), 10);
    EXPECT_EQ(values.lastColumn(), 5);
    EXPECT_EQ(values.rowCount(), 8);
    EXPECT_EQ(values.columnCount(), 3);
    EXPECT_EQ(values.valueCount(), 4u);
    // at() takes 1-based positions inside the used range, not sheet coordinates: at(1, 2) is row
    // 3, column 4, and at(8, 3) is row 10, column 5.
    EXPECT_EQ(CellAsText(values.at(1, 1)), "Номер");
    EXPECT_EQ(CellAsText(values.at(1, 2)), "Имя");
    EXPECT_EQ(CellAsInt(values.at(2, 1)), 1);
    EXPECT_EQ(values.at(2, 2).type, Type::Empty);
    EXPECT_EQ(CellAsInt(values.at(8, 3)), 5);
    // Zero, and positions one past rowCount or columnCount, throw out_of_range; only a gap inside
    // the range, like (2, 2), yields an Empty cell.
    for (const auto& [r, c] : std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {9, 1}, {1, 4}}) {
        EXPECT_THROW(values.at(r, c), std::out_of_range) << r << "," << c;
    }
}

TEST(SheetValuesTest, EmptySheetNamesA1) {
    const SheetValues values = SheetValues::Builder().finish();
    // With no values the range still names A1, but rowCount is 0, so not even at(1, 1) is valid.
    EXPECT_EQ(values.lastRow(), 1);
    EXPECT_EQ(values.lastColumn(), 1);
    EXPECT_EQ(values.rowCount(), 0);
    EXPECT_THROW(values.at(1, 1), std::out_of_range);
}

// --- Both formats --------------------------------------------------------------

struct Expected {
    // This is a position relative to the used range, as at() takes it, plus the expected type and
    // the expected CellAsText form.
    int row;
    int column;
    Type type;
    std::string text;
};

// Type and text are checked separately, so an Empty cell and a Text cell with the same text form
// are told apart. Each failure names the position.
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
    // The range ends at G7 from the values alone: (6, 7) holds the text in column 7, and row 7
    // holds the last values, so the wider dimension and the formatting are ignored.
    EXPECT_EQ(prices.lastRow(), 7);
    EXPECT_EQ(prices.lastColumn(), 7);
    // Row 4 holds no value yet lies inside the range, so at(4, 1) returns an Empty cell instead of
    // throwing.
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
    // The positions below are relative to C3, so at(8, 3) is E10.
    EXPECT_EQ(offset.firstRow(), 3);
    EXPECT_EQ(offset.firstColumn(), 3);
    EXPECT_EQ(offset.lastRow(), 10);
    EXPECT_EQ(offset.lastColumn(), 5);
    expectCells(
        offset,
        {{1, 1, Type::Text, "Номер"}, {2, 2, Type::Text, "Первый"}, {8, 3, Type::Number, "5"}});
    // Relative row 10 would be sheet row 12, past the last row 10, so this throws.
    EXPECT_THROW(offset.at(10, 1), std::out_of_range);

    const SheetValues empty = workbook->readSheet(3);  // "./worksheets/../worksheets/empty.xml"
    // An empty sheet reports the same range as an empty builder: A1 with no rows.
    EXPECT_EQ(empty.lastRow(), 1);
    EXPECT_EQ(empty.rowCount(), 0);

    // sheetCount() counts this fourth sheet, yet reading it raises WorkbookError; only a fragment
    // of the message is pinned.
    try {
        workbook->readSheet(4);
        FAIL();
    } catch (const WorkbookError& e) {
        EXPECT_NE(std::string(e.what()).find("Без данных"), std::string::npos) << e.what();
    }
}

// The same price list written by openpyxl and by xlwt reads the same way.
TEST(WorkbookTest, PriceListInBothFormats) {
    // Both fixtures share one set of expectations, and SCOPED_TRACE names the file in any failure.
    // Sheet counts are only bounded below because the .xls fixture has a third sheet.
    for (const char* name : {"price_list.xlsx", "price_list.xls"}) {
        SCOPED_TRACE(name);
        auto workbook = Workbook::open(fixture(name));
        ASSERT_GE(workbook->sheetCount(), 2);
        EXPECT_EQ(workbook->sheetName(1), "Группы");
        EXPECT_EQ(workbook->sheetName(2), "Товары");

        const SheetValues groups = workbook->readSheet(1);
        EXPECT_EQ(groups.lastRow(), 4);
        EXPECT_EQ(groups.lastColumn(), 3);
        // (2, 2) must read as Number 0, not as Empty: a stored zero is a value.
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
        // The empty cell at (3, 6) converts to 0, the same result as a stored zero.
        EXPECT_EQ(CellAsInt(products.at(2, 1)), 1001);
        EXPECT_EQ(CellAsInt(products.at(3, 6)), 0);
    }
}

TEST(XlsTest, UsedRangeFromValues) {
    // This fixture's third sheet holds values only from C3 to E10, so its range starts there
    // instead of at A1.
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
    // The workbook stream in this fixture is small enough to sit in the compound file's mini
    // stream, a second route the reader has to follow.
    auto workbook = Workbook::open(fixture("mini_stream.xls"));
    ASSERT_EQ(workbook->sheetCount(), 1);
    const SheetValues values = workbook->readSheet(1);
    expectCells(values, {{1, 1, Type::Text, "Номер"}, {2, 1, Type::Number, "42"}});
}

// Every record kind the reader knows, written by hand (make_workbooks.py).
TEST(XlsTest, RecordsOfEveryKind) {
    auto workbook = Workbook::open(fixture("biff_records.xls"));
    // Workbook order, not stream order; the chart sheet is not a worksheet.
    ASSERT_EQ(workbook->sheetCount(), 2);
    EXPECT_EQ(workbook->sheetName(1), "Цены");
    EXPECT_EQ(workbook->sheetName(2), "Смещённый");

    // Formatting reaches T30 and an embedded chart holds a number at CV100:
    // neither counts.
    const SheetValues prices = workbook->readSheet(1);
    // The range ends at H7: the date at (2, 8) gives column 8, and the text at (7, 2) gives the
    // last row.
    EXPECT_EQ(prices.lastRow(), 7);
    EXPECT_EQ(prices.lastColumn(), 8);
    // The 23 values are exactly the non-empty cells listed below. (4, 5) and (7, 1) are Empty and
    // not counted, so nothing outside the list is stored.
    EXPECT_EQ(prices.valueCount(), 23u);
    expectCells(prices, {
                            // shared strings: whole, compressed across a CONTINUE,
                            // compressed going on in UTF-16
                            {1, 1, Type::Text, "Наименование"},
                            {1, 2, Type::Text, "Цена"},
                            {1, 3, Type::Text, "Latin text split in two compressed runs"},
                            {1, 4, Type::Text, "Price цена"},
                            {2, 1, Type::Text, "Дрель «Бобр»"},  // LABEL
                            {2, 2, Type::Number, "1299.5"},      // NUMBER
                            {2, 3, Type::Number, "42"},          // RK integer
                            {2, 4, Type::Number, "12.34"},       // RK integer / 100
                            {2, 8, Type::Number, "42865"},       // a date as its serial
                            {3, 1, Type::Number, "1"},           // MULRK
                            {3, 2, Type::Number, "0.5"},
                            {3, 3, Type::Number, "-7"},
                            {3, 4, Type::Number, "1.25"},
                            {4, 1, Type::Number, "2599"},  // FORMULA, cached results
                            {4, 2, Type::Text, "Итого «опт»"},
                            {4, 3, Type::Bool, "TRUE"},
                            {4, 4, Type::Error, "#DIV/0!"},
                            {4, 5, Type::Empty, ""},
                            {5, 1, Type::Bool, "FALSE"},  // BOOLERR
                            {5, 2, Type::Error, "#N/A"},
                            {5, 3, Type::Text, "Жирный"},          // rich runs across a join
                            {5, 4, Type::Text, "With extension"},  // extended data skipped
                            {6, 1, Type::Text, "ABCDEFGHЖЗИК"},    // STRING with a CONTINUE
                            {7, 1, Type::Empty, ""},               // the empty shared string
                            {7, 2, Type::Text, "Конец"},  // UTF-16 characters across a join
                        });

    const SheetValues offset = workbook->readSheet(2);
    EXPECT_EQ(offset.firstRow(), 3);
    EXPECT_EQ(offset.firstColumn(), 3);
    expectCells(offset, {{1, 1, Type::Text, "Номер"}, {2, 2, Type::Number, "7"}});
}

// A workbook stream of the given globals and one sheet, in a compound file.
std::string biffStream(const std::string& globals, const std::string& sheet) {
    using test::BiffRecord;
    using test::Le16;
    using test::Le32;
    // Each BiffRecord is a 2-byte type and a 2-byte length followed by the body, so this BOF takes
    // 4 + 16 bytes; HostileFiles relies on that size.
    const std::string bof = BiffRecord(0x0809, Le16(0x0600) + Le16(5) + std::string(12, '\0'));
    const std::string eof = BiffRecord(0x000A, "");
    // This builds the record that points, by byte offset in the stream, at the sheet's BOF.
    const auto boundSheet = [&](std::uint32_t offset) {
        return BiffRecord(
            0x0085, Le32(offset) + std::string(2, '\0') + std::string("\x04\x00", 2) + "List");
    };
    // The offset field has a fixed width, so boundSheet(0) already has the final size. The sheet's
    // BOF begins after the first BOF, this record, the globals and the globals' EOF.
    const std::size_t sheetAt = bof.size() + boundSheet(0).size() + globals.size() + eof.size();
    // A second BOF opens the sheet, and the caller's sheet records and a closing EOF follow it.
    return bof + boundSheet(static_cast<std::uint32_t>(sheetAt)) + globals + eof +
           BiffRecord(0x0809, Le16(0x0600) + Le16(0x10) + std::string(12, '\0')) + sheet + eof;
}

// Broken and hostile containers and records: each ends in a WorkbookError that
// names the file and says what is wrong, without reading on for ever or
// allocating what the file only declares (the test's time-out and the fuzz
// target's memory limit watch over that).
TEST(XlsTest, HostileFiles) {
    using test::BiffRecord;
    using test::CompoundBytes;
    using test::Le16;
    using test::Le32;
    // Both counts are written equal. In the sst-count case they are 0x10000000, which is the
    // 268435456 the expected message quotes.
    const auto sst = [](std::uint32_t unique, const std::string& strings) {
        return BiffRecord(0x00FC, Le32(unique) + Le32(unique) + strings);
    };
    // Zero-based row 0 and column 0, which is A1, as the Biff5 test's rows show.
    const std::string cell = Le16(0) + Le16(0) + Le16(15);
    const std::string ok("\x02\x00\x00ok", 5);  // a compressed string of two characters
    // A valid stream with one shared string and an empty sheet. The compound-file cases below
    // damage only its container.
    const std::string plain = biffStream(sst(1, ok), "");

    struct Case {
        std::string name;
        std::string bytes;
        std::string expected;
    };
    std::vector<Case> cases;
    const auto add = [&](std::string name, std::string bytes, std::string expected) {
        cases.push_back({std::move(name), std::move(bytes), std::move(expected)});
    };
    {
        // streamStart() is the first sector of the stream; linking its sixth sector back to its
        // second turns the chain into a loop.
        CompoundBytes file(plain);
        file.setNext(file.streamStart() + 5, file.streamStart() + 1);
        add("stream-chain-loop", file.bytes(), "цепочка секторов потока Workbook");
    }
    {
        CompoundBytes file(plain);
        file.setNext(file.streamStart() + 2, 100);  // inside the FAT, outside the file
        add("stream-chain-outside", file.bytes(), "цепочка секторов потока Workbook");
    }
    {
        CompoundBytes file(plain);
        // The directory sector names itself as its own successor.
        file.setNext(file.directorySector(), file.directorySector());
        add("directory-loop", file.bytes(), "цепочка каталога зациклена");
    }
    {
        CompoundBytes file(plain);
        // Header offset 76 is the first DIFAT slot, as the 109-slot loop below shows; pointing it
        // at sector 5000 puts a FAT sector beyond the file.
        file.put32(76, 5000);
        add("fat-sector-outside", file.bytes(), "сектор таблицы размещения за пределами файла");
    }
    {
        // The crafted file of the bug report: 4 MiB whose DIFAT chain loops
        // back on itself behind a FAT count far beyond the file.
        CompoundBytes file(plain, 8192);
        // Offsets 44, 68 and 72 receive the FAT count, the first DIFAT sector and the DIFAT count.
        // Sector n starts at byte 512 * (n + 1), after the 512-byte header, so the write at 508
        // gives sector streamStart() + 20 a link to itself.
        file.put32(44, 2'000'000);
        file.put32(68, file.streamStart() + 20);
        file.put32(72, 1'000'000);
        file.put32(512 * (file.streamStart() + 21) + 508, file.streamStart() + 20);
        add("difat-count", file.bytes(), "таблица размещения объявляет 2000000 секторов");
    }
    {
        // A FAT count the file does hold (240 sectors need 15 MB), with a DIFAT
        // chain that loops, and one that leaves the file.
        CompoundBytes file(plain);
        // This appends 232 * 128 = 29696 sectors, each FAT sector covering 128 of them.
        file.appendSectors(232 * 128);
        file.put32(44, 240);
        // This fills all 109 header slots, bytes 76 to 511, with FAT sector numbers below
        // fatCount(), so the two-sector DIFAT chain is what is at fault.
        for (std::uint32_t i = 0; i < 109; ++i) file.put32(76 + 4 * i, i % file.fatCount());
        const std::uint32_t difat = file.streamStart() + 40;
        file.put32(68, difat);
        file.put32(72, 2);
        // Byte 512 * (difat + 1) is where sector difat starts, so its last four bytes now link it
        // to itself.
        file.put32(512 * (difat + 1) + 508, difat);
        add("difat-loop", file.bytes(), "цепочка DIFAT зациклена");
        // This is the same file, except that the DIFAT start is now a sector number far past the
        // end.
        file.put32(68, 0xFFFFFFF0);
        add("difat-outside", file.bytes(), "цепочка DIFAT указывает за пределы файла");
    }
    // Only the record's 2-byte type is kept, followed by a length of 0xFFFF, far more than the
    // rest of this short stream.
    add("record-past-end",
        CompoundBytes(biffStream(BiffRecord(0x0042, Le16(1251)).substr(0, 2) + Le16(0xFFFF), ""))
            .bytes(),
        "выходит за конец потока книги");
    add("sst-count", CompoundBytes(biffStream(sst(0x10000000, ok), "")).bytes(),
        "таблица строк объявляет 268435456 строк");
    add("sst-string-length",
        CompoundBytes(biffStream(sst(1, std::string("\x60\xEA\x00", 3) + "abc"), "")).bytes(),
        "строка длиннее своей записи");
    // There is one shared string, so index 5 in the cell record is out of range. The error arises
    // in the sheet, which is one reason failureOf reads every sheet.
    add("sst-index",
        CompoundBytes(biffStream(sst(1, ok), BiffRecord(0x00FD, cell + Le32(5)))).bytes(),
        "нет общей строки номер 5");
    {
        std::string stream = plain;
        // 4 + 16 + 4 skips the BOF's header and 16-byte body, then the boundsheet's header,
        // landing on its offset field, which now points far beyond the stream.
        stream.replace(4 + 16 + 4, 4, Le32(0x7FFFFFF0));  // the BOUNDSHEET's offset
        add("sheet-offset", CompoundBytes(stream).bytes(), "нет записи BOF");
    }
    // The real fixture is cut once inside its data and once within its first sectors.
    const std::string records = test::readFile(kFixtures / "biff_records.xls");
    add("truncated-in-stream", records.substr(0, 3000), "файл обрывается");
    add("truncated-in-header", records.substr(0, 600), "обрывается");
    // A compound file whose stream starts with a record of some other type.
    add("no-bof", CompoundBytes(BiffRecord(0x0409, std::string(8, '\0'))).bytes(),
        "не начинается с записи BOF");

    TempDir dir;
    // Each case gets its own file in the temporary directory. Its message must contain both the
    // expected fragment and that path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir.path() / (c.name + ".xls")).string();
        test::writeFile(path, c.bytes);
        const std::string message = failureOf(path);
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        EXPECT_NE(message.find(path), std::string::npos) << message;
    }
}

// Excel 5/95 (BIFF5): byte strings in the workbook's code page, no shared strings.
TEST(XlsTest, Biff5InItsCodePage) {
    using test::BiffRecord;
    using test::Le16;
    using test::Le32;
    // A BIFF5 BOF body of 8 bytes, against 16 in biffStream.
    const std::string bof5 = Le16(0x0500) + Le16(5) + std::string(4, '\0');
    const std::string name = "\xCB\xE8\xF1\xF2";  // «Лист» in Windows-1251
    // Declares the code page in which the reader must decode the sheet name and the label bytes.
    const std::string codePage = BiffRecord(0x0042, Le16(1251));
    const auto boundSheet = [&](std::uint32_t offset) {
        // The name is preceded by a single length byte, 4 for its four bytes.
        return BiffRecord(0x0085, Le32(offset) + std::string(2, '\0') + "\x04" + name);
    };
    const std::string eof = BiffRecord(0x000A, "");
    const std::string globals = BiffRecord(0x0809, bof5) + codePage;
    // Unlike in biffStream, globals here already includes the BOF, so the sheet starts after
    // globals, the boundsheet record and the EOF.
    const std::size_t sheetAt = globals.size() + boundSheet(0).size() + eof.size();
    const std::string cell = Le16(1) + Le16(0) + Le16(15);
    // Le16(4) gives the label's byte count. 99 << 2 | 2 is 398, which the reader must turn into
    // the number 99 at zero-based row 2.
    const std::string stream =
        globals + boundSheet(static_cast<std::uint32_t>(sheetAt)) + eof +
        BiffRecord(0x0809, Le16(0x0500) + Le16(0x10) + std::string(4, '\0')) +
        BiffRecord(0x0204, cell + Le16(4) + "\xD6\xE5\xED\xE0") +  // «Цена»
        BiffRecord(0x027E, Le16(2) + Le16(0) + Le16(15) + Le32(99 << 2 | 2)) + eof;
    TempDir dir;
    const std::string path = (dir.path() / "biff5.xls").string();
    test::writeFile(path, test::CompoundBytes(stream).bytes());
    auto workbook = Workbook::open(path);
    ASSERT_EQ(workbook->sheetCount(), 1);
    EXPECT_EQ(workbook->sheetName(1), "Лист");
    // Zero-based rows 1 and 2 are sheet rows 2 and 3. The range starts at the first value, so
    // at(1, 1) is A2 and at(2, 1) is A3.
    expectCells(workbook->readSheet(1),
                {{1, 1, Type::Text, "Цена"}, {2, 1, Type::Number, "99"}});  // from A2
}

// A sheet may hold at most maxXlsCells values, whatever its records claim.
TEST(XlsTest, ValueLimit) {
    // biff_records.xls holds 23 values in its first sheet, more than 10, so reading that sheet
    // fails.
    WorkbookLimits limits;
    limits.maxXlsCells = 10;
    const std::string message = failureOf(fixture("biff_records.xls"), limits);
    EXPECT_NE(message.find("в листе больше 10 значений"), std::string::npos) << message;
}

// --- Bad input --------------------------------------------------------------------

TEST(WorkbookTest, SheetNumbersOutsideTheWorkbook) {
    for (const char* name : {"price_list.xlsx", "price_list.xls"}) {
        auto workbook = Workbook::open(fixture(name));
        // Covers zero, a negative number, one past the last sheet and a far-off number; each
        // message must quote the number asked for.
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
    // Real fixtures are cut or overwritten, so the damage sits inside otherwise valid files.
    const std::string xlsx = test::readFile(kFixtures / "handmade.xlsx");
    const std::string xls = test::readFile(kFixtures / "price_list.xls");
    std::string damaged = xlsx;
    // Every seventh byte from 200 to the middle becomes 0x55. The first 200 bytes, with the zip's
    // leading signature, stay intact.
    for (std::size_t i = 200; i < damaged.size() / 2; i += 7) damaged[i] = '\x55';

    struct Case {
        std::string path;
        std::string expected;  // part of the message
    };
    // The messages mean "could not open the workbook", "is not an Excel workbook", "is damaged",
    // "cannot be read" and "is password-protected". The missing file is never written, and an
    // empty file counts the same as a text file.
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
    };
    for (const auto& c : cases) {
        const std::string message = failureOf(c.path);
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        EXPECT_NE(message.find(c.path), std::string::npos) << message;
    }
}

// 8 sheets each declaring 65536 x 256 in 10 KB: only the values are kept.
TEST(XlsTest, DeclaredGridsCostNothing) {
    // Each sheet's range reaches 65536 rows by 256 columns, while only two values are stored.
    auto workbook = Workbook::open(fixture("wide.xls"));
    ASSERT_EQ(workbook->sheetCount(), 8);
    for (int n = 1; n <= 8; ++n) {
        const SheetValues values = workbook->readSheet(n);
        EXPECT_EQ(values.lastRow(), 65536);
        EXPECT_EQ(values.lastColumn(), 256);
        EXPECT_EQ(values.valueCount(), 2u);
    }
}

TEST(WorkbookTest, FormatFollowsTheBytesNotTheName) {
    TempDir dir;
    // The copies swap extensions, and the sheet counts show which reader ran: 3 is the .xls
    // fixture, 2 the .xlsx one.
    fs::copy_file(kFixtures / "price_list.xls", dir.path() / "list.xlsx");
    fs::copy_file(kFixtures / "price_list.xlsx", dir.path() / "list.xls");
    EXPECT_EQ(Workbook::open((dir.path() / "list.xlsx").string())->sheetCount(), 3);
    EXPECT_EQ(Workbook::open((dir.path() / "list.xls").string())->sheetCount(), 2);
}

// A minimal package of one sheet. Its r:id rId1 is mapped by the rels part to
// worksheets/sheet1.xml, resolved against xl/, where writeOneSheet stores the sheet part.
const char* const kWorkbookXml =
    R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Лист1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const char* const kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)";
// Opens sheetData; callers append rows and close sheetData and worksheet themselves, unless a case
// wants the XML cut short.
const char* const kSheetHead =
    R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";

// A one-sheet package whose sheet part comes from the producer.
void writeOneSheet(const std::string& path, ZipWriter::Producer sheet,
                   const std::string& sharedStrings = {}, int level = 1) {
    // The sharedStrings part is added only when text is given, so an empty argument means no such
    // part at all. level goes to addStreamed for the sheet part alone, and the bomb test passes 9.
    ZipWriter zip(path);
    zip.add("xl/workbook.xml", kWorkbookXml);
    zip.add("xl/_rels/workbook.xml.rels", kWorkbookRels);
    if (!sharedStrings.empty()) zip.add("xl/sharedStrings.xml", sharedStrings);
    zip.addStreamed("xl/worksheets/sheet1.xml", std::move(sheet), level);
    zip.close();
}

ZipWriter::Producer whole(std::string text) {
    // The text comes out on the first call and an empty string on every later call. Every producer
    // here returns an empty string only once it has nothing left.
    return [text = std::move(text), done = false]() mutable {
        if (done) return std::string();
        done = true;
        return std::move(text);
    };
}

TEST(XlsxTest, HostileXml) {
    TempDir dir;
    const std::string path = (dir.path() / "hostile.xlsx").string();
    // The cases are: a DOCTYPE with nested entities, which must be refused by name; a
    // shared-string index with no sharedStrings part; row 1048577, one past the sheet's last row;
    // and XML that stops inside sheetData.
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
        // The same path is rewritten for each case.
        writeOneSheet(path, whole(sheet));
        const std::string message = failureOf(path);
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
}

// Bytes of sheet XML made on demand: rows of what rowText gives, up to count.
ZipWriter::Producer rows(std::uint32_t count, std::function<std::string(std::uint32_t)> rowText,
                         std::string head = kSheetHead) {
    // Captures are by value and the lambda is mutable, so next, started and ended carry over
    // between calls. The first call returns head; later calls return rows from next onward, with
    // the closing tags after row count, and then empty strings.
    return [=, next = std::uint32_t{1}, started = false, ended = false]() mutable {
        if (!started) {
            started = true;
            return head;
        }
        if (ended) return std::string();
        std::string chunk;
        // A chunk stops growing once it reaches 1 MiB (1 << 20 bytes), so the last row added can
        // take it slightly past that size.
        for (; next <= count && chunk.size() < (1 << 20); ++next) chunk += rowText(next);
        // The closing tags go into the same chunk as the last row, and ended then makes every
        // later call return empty.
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
            // BH is column 2 * 26 + 8 = 60, the end of spans 1:60. Styled cells with no value
            // widen nothing, so the range stays A1:B2.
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
    // With default limits the same file reads in full, so the limit alone stopped it.
    EXPECT_EQ(Workbook::open(path)->readSheet(1).lastRow(), 200000);

    // Limits are reset so that only the shared-strings cap applies: 100 bytes against a part of 5
    // + 200 + 6 = 211 bytes. The message must name that part.
    limits = {};
    limits.maxSharedStringsBytes = 100;
    writeOneSheet(path, whole(std::string(kSheetHead) + "</sheetData></worksheet>"),
                  "<sst>" + std::string(200, ' ') + "</sst>");
    message = failureOf(path, limits);
    EXPECT_NE(message.find("sharedStrings.xml"), std::string::npos) << message;
}

// --- Real price lists, when the folder beside the repository has them ----------------

TEST(SampleWorkbooksTest, ReadAll) {
    const fs::path folder(TARNWELL_SAMPLE_WORKBOOKS);
    // The test is skipped, not failed, when the folder is absent.
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no sample workbooks at " << folder;
    struct Sample {
        std::string file;
        int sheet;
        int lastRow;
        int lastColumn;
    };
    // Each sample pins the last row and column of one sheet.
    const std::vector<Sample> samples = {
        {"workbook-01-groups-and-products-sheets.xlsx", 1, 2822, 129},
        {"workbook-01-groups-and-products-sheets.xlsx", 2, 29, 5},
        {"workbook-02-1c-price-types-and-products.xls", 2, 45, 8},
        {"workbook-03-multisheet-multirow-header.xlsx", 5, 1, 1},
        {"workbook-04-inline-group-rows-5k.xlsx", 1, 5242, 3},
        {"workbook-05-1c-hierarchy-stock-merged.xls", 1, 2559, 8},
        {"workbook-02-1c-price-types-and-products.xls", 1, 5, 7},
        {"workbook-06-header-at-row5-group-rows.xls", 1, 2430, 9},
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
    // Values counted by a reference reader of the .xls format.
    const std::vector<std::pair<std::string, std::size_t>> counts = {
        {"workbook-02-1c-price-types-and-products.xls", 35 + 338},
        {"workbook-05-1c-hierarchy-stock-merged.xls", 14396},
        {"workbook-06-header-at-row5-group-rows.xls", 19103},
    };
    // Values are totalled over every sheet of a workbook, reading each sheet in turn.
    for (const auto& [file, count] : counts) {
        auto workbook = Workbook::open((folder / file).string());
        std::size_t values = 0;
        for (int n = 1; n <= workbook->sheetCount(); ++n)
            values += workbook->readSheet(n).valueCount();
        EXPECT_EQ(values, count) << file;
    }
    auto dated = Workbook::open((folder / "workbook-06-header-at-row5-group-rows.xls").string());
    // at(1, 1), the top-left of the used range, must read as 42865, the serial number the fixtures
    // also give for their date cells.
    EXPECT_EQ(CellAsText(dated->readSheet(1).at(1, 1)), "42865");
}

}  // namespace
}  // namespace tarnwell::workbook
