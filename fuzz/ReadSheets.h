#pragma once
// What both workbook fuzz targets do with a workbook the reader accepted:
// every sheet (and the numbers just outside them) read the way the import
// reads them, each cell of a corner of the value array converted. Any
// exception is a fine answer; the reading, not the walk, is under test.

#include <algorithm>
#include <exception>

#include "workbook/Cell.h"
#include "workbook/SheetValues.h"
#include "workbook/Workbook.h"

namespace tarnwell::fuzz {

inline void ReadSheets(workbook::Workbook& book, int maxRows, int maxColumns) {
    const int sheets = std::min(book.sheetCount(), 8);
    for (int n = 0; n <= sheets + 1; ++n) {
        try {
            (void)book.sheetName(n);
            const workbook::SheetValues values = book.readSheet(n);
            (void)values.lastRow();
            (void)values.lastColumn();
            const int rows = std::min(values.rowCount() + 1, maxRows);
            const int columns = std::min(values.columnCount() + 1, maxColumns);
            for (int r = 0; r <= rows; ++r) {
                for (int c = 0; c <= columns; ++c) {
                    try {
                        const workbook::Cell cell = values.at(r, c);
                        (void)workbook::CellAsText(cell);
                        (void)workbook::CellAsInt(cell);
                    } catch (const std::exception&) {
                    }
                }
            }
        } catch (const std::exception&) {
        }
    }
}

}  // namespace tarnwell::fuzz
