/*
 * Opens a workbook by reading its first eight bytes and constructing the reader for the format
 * they show. The file is closed again, and the chosen reader opens the path itself.
 */
#include "workbook/Workbook.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

#include "workbook/XlsWorkbook.h"
#include "workbook/XlsxWorkbook.h"

namespace tarnwell::workbook {

std::unique_ptr<Workbook> Workbook::open(const std::string& path, const WorkbookLimits& limits) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw WorkbookError("Не удалось открыть книгу " + path + ": " + std::strerror(errno));
    }
    char head[8] = {};
    file.read(head, sizeof head);
    // A file shorter than eight bytes gives fewer; one under four bytes matches no signature and
    // ends in the not-a-workbook error.
    const auto got = static_cast<std::size_t>(file.gcount());
    if (file.bad()) {
        throw WorkbookError("Не удалось прочитать книгу " + path + ": " + std::strerror(errno));
    }
    file.close();

    const std::string_view magic(head, got);
    // A zip package: a local file header, or the end record of an empty archive.
    if (magic.starts_with("PK\x03\x04") || magic.starts_with("PK\x05\x06")) {
        return std::make_unique<XlsxWorkbook>(path, limits);
    }
    // The compound file signature must match in all eight bytes.
    if (magic == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        return std::make_unique<XlsWorkbook>(path, limits);
    }
    throw WorkbookError("Файл " + path + " не является книгой Excel (.xlsx, .xlsm или .xls)");
}

// Calls the virtual sheetCount, so the message states how many sheets the workbook has.
void Workbook::throwNoSuchSheet(int number) const {
    throw WorkbookError("В книге " + m_path + " нет листа номер " + std::to_string(number) +
                        " (листов: " + std::to_string(sheetCount()) + ")");
}

}  // namespace tarnwell::workbook
