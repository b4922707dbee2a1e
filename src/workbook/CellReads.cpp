/*
 * Wraps CellAsInt and CellAsText so the importers get nullopt instead of exceptions. element
 * checks the 1-based position against the sheet's counts before SheetValues::at sees it, and each
 * reader then turns any std::exception from the conversion into nullopt.
 */
#include "workbook/CellReads.h"

#include <exception>

namespace tarnwell::workbook {
namespace {

// The element, or nothing outside the array (checked here: a column setting of
// 0 would otherwise throw on every row).
std::optional<Cell> element(const SheetValues& sheet, std::int64_t row, std::int64_t column) {
    // Rows and columns count from 1, and the casts to int happen only after both lie within the
    // counts.
    if (row < 1 || row > sheet.rowCount() || column < 1 || column > sheet.columnCount())
        return std::nullopt;
    return sheet.at(static_cast<int>(row), static_cast<int>(column));
}

}  // namespace

std::optional<std::int64_t> ReadCellInt(const SheetValues& sheet, std::int64_t row,
                                        std::int64_t column) {
    const std::optional<Cell> cell = element(sheet, row, column);
    if (!cell) return std::nullopt;
    try {
        return CellAsInt(*cell);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> ReadCellKey(const SheetValues& sheet, std::int64_t row,
                                        std::int64_t column) {
    const std::optional<Cell> cell = element(sheet, row, column);
    // An empty cell would read 0 through CellAsInt; here it gives nothing.
    if (!cell || cell->type == Cell::Type::Empty) return std::nullopt;
    try {
        return CellAsInt(*cell);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> ReadCellText(const SheetValues& sheet, std::int64_t row,
                                        std::int64_t column) {
    const std::optional<Cell> cell = element(sheet, row, column);
    if (!cell) return std::nullopt;
    try {
        return CellAsText(*cell);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace tarnwell::workbook
