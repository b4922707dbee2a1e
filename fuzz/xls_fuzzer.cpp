// Feeds arbitrary bytes, as an .xls file in memory, to the compound-file and
// BIFF record reader and reads whatever it accepts the way the import does.
// Any exception is a fine answer; a crash, a sanitizer report, a hang or
// runaway memory (run with -rss_limit_mb) is not.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string_view>

#include "workbook/Cell.h"
#include "workbook/XlsWorkbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwell::workbook;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    WorkbookLimits limits;
    limits.maxSheetBytes = 16 << 20;
    limits.maxXlsCells = 1 << 20;
    try {
        XlsWorkbook workbook("fuzz.xls", bytes, limits);
        const int sheets = std::min(workbook.sheetCount(), 8);
        for (int n = 0; n <= sheets + 1; ++n) {
            try {
                (void)workbook.sheetName(n);
                const SheetValues values = workbook.readSheet(n);
                // A corner of the array and its edges: the reading, not the
                // walk, is under test, and sheets may span 65536 rows.
                const int rows = std::min(values.rowCount() + 1, 300);
                const int columns = std::min(values.columnCount() + 1, 32);
                for (int r = 0; r <= rows; ++r) {
                    for (int c = 0; c <= columns; ++c) {
                        try {
                            const Cell cell = values.at(r, c);
                            (void)CellAsText(cell);
                            (void)CellAsInt(cell);
                        } catch (const std::exception&) {
                        }
                    }
                }
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
