// Feeds arbitrary bytes, as an .xls file in memory, to the compound-file and
// BIFF record reader and reads whatever it accepts the way the import does.
// Any exception is a fine answer; a crash, a sanitizer report, a hang or
// runaway memory (run with -rss_limit_mb) is not.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string_view>

#include "ReadSheets.h"
#include "workbook/XlsWorkbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwell::workbook;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    WorkbookLimits limits;
    limits.maxSheetBytes = 16 << 20;
    limits.maxXlsCells = 1 << 20;
    try {
        XlsWorkbook workbook("fuzz.xls", bytes, limits);
        // Sheets may span 65536 rows: a corner of each is enough.
        tarnwell::fuzz::ReadSheets(workbook, 300, 32);
    } catch (const std::exception&) {
    }
    return 0;
}
