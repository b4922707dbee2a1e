// Times the workbook reader on a large price list: writes a 100,000-row by
// 60-column .xlsx (numbers, shared and inline texts, as exports carry them),
// then opens it, reads the sheet and reads every cell as text, and reports the
// times and the peak memory of the process.
//
//   workbook_bench [ROWS] [FILE]
// Without FILE the workbook goes to the temporary folder and is removed after;
// a FILE that exists is only read.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "workbook/Cell.h"
#include "workbook/Workbook.h"
#include "workbook/ZipWriter.h"

namespace {

using Clock = std::chrono::steady_clock;
// Sixty columns end at column BH, and both the dimension ref "A1:BH…" and spans="1:60" in the
// sheet writer below are written out by hand, so a change here must change them too.
constexpr int kColumns = 60;

// On Linux getrusage reports ru_maxrss in kilobytes, so callers divide by 1024 for MiB. The value
// is the peak since the process started and never falls, so later readings include the writing
// phase.
long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Spreadsheet column letters as a base-26 count with no zero digit: 1 gives A, 26 gives Z, 27
// gives AA. For 60, (59 % 26) is 7, giving H, then (59 / 26) is 2, giving B, so the result is
// "BH". Zero or less gives an empty string.
std::string columnName(int column) {
    std::string name;
    for (; column > 0; column = (column - 1) / 26) {
        name.insert(name.begin(), static_cast<char>('A' + (column - 1) % 26));
    }
    return name;
}

// The shared-string table holds the product names at indices 0..rows-1 and the vocabulary words at
// rows..rows+499. The sheet's t="s" cells refer to these indices, so both generators must keep
// this layout.
void writeWorkbook(const std::string& path, int rows) {
    using tarnwell::test::ZipWriter;
    ZipWriter zip(path);
    zip.add(
        "[Content_Types].xml",
        R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>)");
    zip.add(
        "_rels/.rels",
        R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
    zip.add(
        "xl/workbook.xml",
        R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Товары" sheetId="1" r:id="rId1"/></sheets></workbook>)");
    zip.add(
        "xl/_rels/workbook.xml.rels",
        R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)");

    // One shared name per product plus a small vocabulary of repeated words.
    const int vocabulary = 500;
    // Each call returns the next chunk, and an empty string once finished. next is -1 before the
    // header has been written, and rows+vocabulary+1 after the closing tag.
    zip.addStreamed("xl/sharedStrings.xml", [=, next = -1]() mutable {
        if (next > rows + vocabulary) return std::string();
        std::string chunk;
        if (next == -1) {
            chunk =
                R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
            next = 0;
        }
        // Stops once a chunk reaches 1 MiB, so memory stays bounded; the rest goes into later
        // calls. The check runs before each append, so a chunk may go slightly over the limit.
        for (; next < rows + vocabulary && chunk.size() < (1 << 20); ++next) {
            chunk += next < rows ? "<si><t>Товар номер " + std::to_string(next + 1) + " «Модель " +
                                       std::to_string(next % 977) + "»</t></si>"
                                 : "<si><t>Слово " + std::to_string(next - rows) + "</t></si>";
        }
        // The closing tag is added only after the last entry. Stepping past the end makes the
        // following call return the empty string.
        if (next == rows + vocabulary) {
            chunk += "</sst>";
            ++next;
        }
        return chunk;
    });

    // Letters are built once and indexed by column number, so index 0 is unused. The lambda below
    // captures its own copy.
    std::vector<std::string> names(kColumns + 1);
    for (int c = 1; c <= kColumns; ++c) names[static_cast<std::size_t>(c)] = columnName(c);
    // row is 0 before the header, 1..rows while writing data, rows+1 when only the closing tags
    // remain, and rows+2 when done.
    zip.addStreamed("xl/worksheets/sheet1.xml", [=, row = 0]() mutable {
        if (row > rows + 1) return std::string();
        std::string chunk;
        if (row == 0) {
            chunk =
                R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="A1:BH)" +
                std::to_string(rows) + R"("/><sheetData>)";
            row = 1;
        }
        for (; row <= rows && chunk.size() < (1 << 20); ++row) {
            const std::string r = std::to_string(row);
            chunk += "<row r=\"" + r + "\" spans=\"1:60\">";
            for (int c = 1; c <= kColumns; ++c) {
                const std::string ref = names[static_cast<std::size_t>(c)] + r;
                // c % 6 picks the cell kind. Across columns 1..60 each kind appears ten times, and
                // columns 6, 12, … fall to the default case.
                switch (c % 6) {
                    case 1:  // numbers: ids, quantities
                        chunk +=
                            "<c r=\"" + ref + "\"><v>" + std::to_string(row * 7 + c) + "</v></c>";
                        break;
                    case 2:  // the product's own name
                        // Index row-1 is this row's own product name, so row 1 points to "Товар
                        // номер 1". Columns 2, 8, 14, … all repeat the same name.
                        chunk += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(row - 1) +
                                 "</v></c>";
                        break;
                    case 3:  // prices with decimals
                        // Gives values such as "1.3" for row 1, column 3; c % 100 is just c here,
                        // because c never exceeds 60.
                        chunk += "<c r=\"" + ref + "\" s=\"1\"><v>" + std::to_string(row % 9973) +
                                 "." + std::to_string(c % 100) + "</v></c>";
                        break;
                    case 4:  // repeated words
                        chunk += "<c r=\"" + ref + "\" t=\"s\"><v>" +
                                 std::to_string(rows + (row * c) % vocabulary) + "</v></c>";
                        break;
                    case 5:  // inline texts, as streaming writers emit them
                        chunk += "<c r=\"" + ref +
                                 "\" t=\"inlineStr\"><is><t>https://example.com/" + r +
                                 ".jpg</t></is></c>";
                        break;
                    default:  // formatting only
                        // A styled cell with no value, which still adds a reference to walk.
                        chunk += "<c r=\"" + ref + "\" s=\"2\"/>";
                        break;
                }
            }
            chunk += "</row>";
        }
        if (row == rows + 1) {
            chunk += "</sheetData></worksheet>";
            ++row;
        }
        return chunk;
    });
    zip.close();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tarnwell::workbook;
    const int rows = argc > 1 ? std::stoi(argv[1]) : 100000;
    // Any second argument turns on keep mode, so the file is never removed. If the file is missing
    // it is written first and then kept.
    const bool keep = argc > 2;
    const std::string path =
        keep ? argv[2]
             : (std::filesystem::temp_directory_path() / "tarnwell_workbook_bench.xlsx").string();

    auto start = Clock::now();
    // ROWS matters only here; an existing FILE is read as it is, whatever its size.
    if (!keep || !std::filesystem::exists(path)) {
        writeWorkbook(path, rows);
        std::printf("written:    %d rows x %d columns, %.1f MB, %.2f s (peak %ld MiB)\n", rows,
                    kColumns, std::filesystem::file_size(path) / 1e6, secondsSince(start),
                    peakKiB() / 1024);
    }

    try {
        start = Clock::now();
        // All three times are measured from this one start, so the read and walk phases are
        // printed as differences.
        auto workbook = Workbook::open(path);
        const double opened = secondsSince(start);
        const SheetValues values = workbook->readSheet(1);
        const double read = secondsSince(start);
        std::size_t textBytes = 0;
        // Indices are 1-based. Every position in the rectangle is converted, including the empty
        // ones.
        for (int r = 1; r <= values.rowCount(); ++r) {
            for (int c = 1; c <= values.columnCount(); ++c) {
                // Adding up the lengths keeps the converted texts in use.
                textBytes += CellAsText(values.at(r, c)).size();
            }
        }
        const double walked = secondsSince(start);
        std::printf("open:       %.3f s\n", opened);
        std::printf("read sheet: %.3f s (%zu values, last row %d, last column %d)\n", read - opened,
                    values.valueCount(), values.lastRow(), values.lastColumn());
        std::printf("every cell as text: %.3f s (%zu bytes)\n", walked - read, textBytes);
        std::printf("total:      %.3f s, peak memory %ld MiB\n", walked, peakKiB() / 1024);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        // The temporary workbook is removed on failure as well.
        if (!keep) std::filesystem::remove(path);
        return 1;
    }
    if (!keep) std::filesystem::remove(path);
    return 0;
}
